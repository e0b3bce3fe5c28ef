'use strict';
// The Debian trixie root that Wine 10 runs from (made, cached and unpacked
// by debian-root.js).
//
// Why a root of its own: bookworm's Wine 8 draws neither OpenGL nor
// Direct3D 11 into a child window, and its HLSL compiler rejects what
// SPIRV-Cross emits for libplacebo; trixie's Wine 10 does all of it. The
// host stays bookworm, so Wine 10 and the Mesa it draws with (llvmpipe) come
// from trixie's archive into a folder that wine-session.js enters with chroot.
const debianRoot = require('./debian-root');

// No sound card on a test machine: ALSA's default device swallows what it
// is given, so that Windows audio finds a device to open. Where PULSE_SERVER
// names a server (npm run test:win starts one, testkit/pulse.js), Wine's
// winepulse takes it instead: winepulse is part of libwine, and libpulse0 is
// one of libwine's own dependencies, so the packages below bring both.
const ASOUND_CONF = 'pcm.!default { type null }\n';

const WINE_ROOT = {
  name: 'wine10',
  suite: 'trixie',
  variant: 'apt',
  packages: [
    'wine', 'wine64',                                          // Wine 10, 64-bit only
    'libgl1', 'libgl1-mesa-dri', 'libglx-mesa0', 'libegl1',    // OpenGL through Mesa's llvmpipe
    'libvulkan1',
    'libxcomposite1', 'libxcursor1', 'libxfixes3', 'libxi6',   // what winex11.drv loads at run time
    'libxinerama1', 'libxrandr2', 'libxrender1', 'libxxf86vm1',
    'libdbus-1-3', 'libgnutls30t64',
    'fonts-liberation', 'fonts-wine',
  ],
  files: { 'etc/asound.conf': ASOUND_CONF },
};

const ensureWineRoot = () => debianRoot.ensureRoot(WINE_ROOT);

module.exports = { ensureWineRoot };

if (require.main === module) debianRoot.main(WINE_ROOT);
