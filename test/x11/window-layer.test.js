'use strict';
// The add-on's X11 window layer (native/window_x11.cc) on its own, through
// the copy of it in the test helper: the Win32 style bits that attach reads
// and writes stay in the process, where no other client can read them, so
// the tests of attach cannot see them on Linux.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const host = require('../../testkit/host-window');
const helper = require('../../testkit/helper');

const skip = host.displaySkip();
const layer = () => helper.load();

const WS_CLIPCHILDREN = 0x02000000;
const CHILD_STYLE = 0x54000000; // WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS

test('attach\'s steps: the host gains WS_CLIPCHILDREN and keeps it, the child has its own bits until it goes', { skip }, () => {
  const hostId = host.create(200, 150);
  assert.equal(layer().layerStyle(hostId), 0, 'a window the layer never gave bits has none');
  assert.equal(layer().layerSetStyle(hostId, WS_CLIPCHILDREN), 0, 'the previous bits');
  assert.equal(layer().layerStyle(hostId), WS_CLIPCHILDREN);

  const child = layer().layerCreateChild(hostId, CHILD_STYLE);
  assert.deepEqual(host.children(hostId), [child]);
  assert.equal(host.mapped(child), true, 'WS_VISIBLE maps it');
  assert.equal(layer().layerStyle(child), CHILD_STYLE);

  assert.equal(layer().layerDestroy(child), true);
  assert.equal(layer().layerStyle(child), 0, 'a destroyed window has no style');
  assert.equal(layer().layerStyle(hostId), WS_CLIPCHILDREN, 'the host keeps its bits');
  host.destroy(hostId);
  assert.equal(layer().layerStyle(hostId), 0, 'nor has a host that is gone');
});

test('a window that is gone, or never was, has no style and takes no child', { skip }, () => {
  const gone = host.create(8, 8);
  assert.equal(layer().layerSetStyle(gone, WS_CLIPCHILDREN), 0);
  host.destroy(gone);
  for (const id of [gone, 0, 2 ** 32]) {
    assert.equal(layer().layerSetStyle(id, WS_CLIPCHILDREN), 0, `setStyle(${id})`);
    assert.equal(layer().layerStyle(id), 0, `style(${id})`);
    assert.equal(layer().layerCreateChild(id, CHILD_STYLE), null, `createChild(${id})`);
  }
});

test('the layer makes child windows only', { skip }, () => {
  const hostId = host.create(50, 50);
  assert.equal(layer().layerCreateChild(hostId, CHILD_STYLE & ~0x40000000), null, 'no WS_CHILD');
  assert.deepEqual(host.children(hostId), []);
  host.destroy(hostId);
});

// Win32's GetParent reports no parent for a top-level window, and the
// desktop window for a WS_CHILD window made in it. The player destroys its
// child window only where the child still reports the host as its parent.
describe('the parent the layer reports', { skip }, () => {
  test('a top-level window has none; a child of the root, made here, has the root', () => {
    const root = host.root();
    const topLevel = host.create(40, 30);
    assert.equal(layer().layerParent(topLevel), null, 'the root is no Win32 parent of a top-level window');
    const child = layer().layerCreateChild(root, CHILD_STYLE);
    assert.notEqual(child, null, 'the root takes a child');
    assert.equal(layer().layerParent(child), root);
    assert.equal(layer().layerDestroy(child), true);
    assert.equal(layer().layerParent(child), null, 'a window that is gone has none');
    host.destroy(topLevel);
  });

  test('a child of an ordinary host has that host', () => {
    const hostId = host.create(40, 30);
    const child = layer().layerCreateChild(hostId, CHILD_STYLE);
    assert.equal(layer().layerParent(child), hostId);
    host.destroy(hostId);
  });
});
