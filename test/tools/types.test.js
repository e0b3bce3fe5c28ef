'use strict';
// index.d.ts against test/types/: a strict tsc run over files that use every
// method and the options object as an app does, with @ts-expect-error lines
// for misuse the declarations must reject. A drift either way fails it.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { root } = require('../../testkit/paths');

const typesDir = path.join(root, 'test', 'types');
// The package exports no path to its command: take it from its own bin entry.
const typescript = require.resolve('typescript/package.json');
const tsc = path.join(path.dirname(typescript), require(typescript).bin.tsc);

// tsc's status and its diagnostics, one per line.
function typeCheck(project) {
  const result = spawnSync(process.execPath, [tsc, '-p', project], { cwd: root, encoding: 'utf8' });
  if (result.error) throw result.error;
  return { status: result.status, output: `${result.stdout}${result.stderr}`.trim() };
}

// A project that checks the same usage files against a changed copy of
// index.d.ts.
function projectWith(dir, declarations) {
  fs.writeFileSync(path.join(dir, 'index.d.ts'), declarations);
  const config = {
    extends: path.join(typesDir, 'tsconfig.json'),
    compilerOptions: {
      paths: { 'lumerack-mpv': ['./index.d.ts'] },
      typeRoots: [path.join(root, 'node_modules', '@types')],
    },
    files: ['usage.ts', 'import.mts'].map((file) => path.join(typesDir, file)),
  };
  fs.writeFileSync(path.join(dir, 'tsconfig.json'), JSON.stringify(config));
  return dir;
}

test('the usage files type-check against index.d.ts in strict mode', () => {
  const { status, output } = typeCheck(typesDir);
  assert.equal(status, 0, output);
});

test('declarations that drift from what apps rely on fail the check', async (t) => {
  const declarations = fs.readFileSync(path.join(root, 'index.d.ts'), 'utf8');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumerack-types-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  // TS2578 is an @ts-expect-error line whose misuse now passes; TS2551 a
  // method that does not exist (with a near name to suggest); TS2322 a
  // value of the wrong type.
  const drifts = [
    { what: 'the options become optional', from: 'constructor(options: MpvPlayerOptions);', to: 'constructor(options?: MpvPlayerOptions);', error: 'TS2578' },
    { what: 'onEvent takes any arguments', from: 'onEvent: () => void;', to: 'onEvent: (...args: any[]) => void;', error: 'TS2578' },
    { what: 'the rectangle values become optional', from: /\.\.\.rectangle:[^)]*\)/, to: 'x?: number, y?: number, width?: number, height?: number)', error: 'TS2578' },
    { what: 'getProperty never answers null', from: 'getProperty(name: unknown): string | null;', to: 'getProperty(name: unknown): string;', error: 'TS2578' },
    { what: 'resize returns a status', from: 'resize(x: number, y: number, width: number, height: number): null;', to: 'resize(x: number, y: number, width: number, height: number): number;', error: 'TS2322' },
    { what: 'getRawProperty is gone', from: 'getRawProperty(name: unknown): string | null;', to: '', error: 'TS2551' },
  ];
  for (const { what, from, to, error } of drifts) {
    await t.test(what, (t) => {
      const changed = declarations.replace(from, to);
      assert.notEqual(changed, declarations, `index.d.ts no longer holds ${from}: bring this case up to date`);
      const project = projectWith(fs.mkdtempSync(path.join(dir, 'case-')), changed);
      const { status, output } = typeCheck(project);
      assert.notEqual(status, 0, `tsc accepted index.d.ts with ${what}`);
      assert.match(output, new RegExp(`error ${error}`), output);
    });
  }
});
