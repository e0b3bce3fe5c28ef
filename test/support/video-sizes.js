'use strict';
// The largest video window the add-on makes, and the sizes beyond it that
// the real-libmpv cases ask for while playing, on X11 and under Wine: past
// it as they stand, and past the signed 32-bit range that Node-API's
// conversion would wrap them into. And the sizes of 0 or less that an app
// passes before its layout is done, which give a window of 1 x 1.
const LARGEST = 16384;
const SMALLEST = 1;
const OVERSIZED = {
  16385: 16385,
  23170: 23170,
  32767: 32767,
  '2**31': 2 ** 31,
  '2**32 + 30000': 2 ** 32 + 30000,
  'Number.MAX_SAFE_INTEGER': Number.MAX_SAFE_INTEGER,
};

// attach's width and height; `throws` where attach throws its TypeError
// after the work, with the value counted as 0.
const EMPTY = [
  { label: '0 x 0', width: 0, height: 0 },
  { label: '0 x 240', width: 0, height: 240 },
  { label: '320 x 0', width: 320, height: 0 },
  { label: '-1 x -1', width: -1, height: -1 },
  { label: "a width of '320', a TypeError, then 0", width: '320', height: 240, throws: true },
];

// The side a window gets for one of EMPTY's values: a positive number as
// it is, anything else SMALLEST.
const emptySide = (value) => (typeof value === 'number' && value > 0 ? value : SMALLEST);

module.exports = { LARGEST, SMALLEST, OVERSIZED, EMPTY, emptySide };
