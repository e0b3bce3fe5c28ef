'use strict';
// The expected names in order within `names`, others allowed between.
function inOrder(names, expected) {
  let next = 0;
  for (const name of names) if (name === expected[next]) next++;
  return next === expected.length;
}

module.exports = { inOrder };
