#!/bin/sh
# Enters a Debian root of the project's own (debian-root.js) and runs a
# command in it. Run in a mount namespace of its own (unshare --mount
# --propagation private), so that the mounts vanish with its last process:
#
#   enter-root.sh [--tmp] ROOT [FOLDER...] -- COMMAND [ARG...]
#
# The root is bound onto itself first: inside a chroot whose / is no mount
# point, unshare --propagation private fails ("cannot change root filesystem
# propagation"), and a root may hold another (the Wine root inside CI's).
# Then /proc (Wine 10 cannot load ntdll without it), /dev, /sys read-only
# (os.cpus() is empty without it), a /tmp of its own with --tmp, and each
# FOLDER at its own path, so that paths are the same inside and out.
set -eu
tmp=false
if [ "$1" = --tmp ]; then tmp=true; shift; fi
root=$1; shift
mount --bind "$root" "$root"
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount -t sysfs -o ro sysfs "$root/sys"
if $tmp; then mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"; fi
while [ "$1" != -- ]; do
  mkdir -p "$root$1"
  mount --bind "$1" "$root$1"
  shift
done
shift
exec chroot "$root" "$@"
