'use strict';
// What the scripts cache is made whole or not at all, and in the folder it
// ends up in. `fill(scratch)` fills a scratch folder made beside `target`,
// and `take(scratch)` names what in it becomes `target`, which is renamed
// into place last: a run cut short leaves only a scratch folder, never a
// target that looks complete. Beside it, because a rename cannot cross
// file systems (EXDEV): the cache may be a mount of its own, as in CI's
// root, a tmpfs or a bind mount, while os.tmpdir() is not.
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

function stageInto(target, fill, take = (scratch) => scratch) {
  const parent = path.dirname(target);
  fs.mkdirSync(parent, { recursive: true });
  const scratch = fs.mkdtempSync(path.join(parent, `.${path.basename(target)}.staging-`));
  try {
    fill(scratch);
    try {
      fs.renameSync(take(scratch), target);
    } catch (error) {
      // Another run got there first: theirs is as good.
      if (!fs.existsSync(target)) throw error;
    }
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  return target;
}

// Fetches a package's tarball from the npm registry into `dir` (npm's own
// cache first); returns its path.
function npmPack(spec, dir, env = process.env) {
  const name = execFileSync('npm', ['pack', '--silent', '--pack-destination', dir, spec], { encoding: 'utf8', env })
    .trim().split('\n').pop();
  return path.join(dir, name);
}

module.exports = { stageInto, npmPack };
