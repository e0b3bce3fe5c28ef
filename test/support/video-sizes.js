'use strict';
// The largest video window the add-on makes, and the sizes beyond it that
// the real-libmpv cases ask for while playing, on X11 and under Wine: past
// it as they stand, and past the signed 32-bit range that Node-API's
// conversion would wrap them into.
const LARGEST = 16384;
const OVERSIZED = {
  16385: 16385,
  23170: 23170,
  32767: 32767,
  '2**31': 2 ** 31,
  '2**32 + 30000': 2 ** 32 + 30000,
  'Number.MAX_SAFE_INTEGER': Number.MAX_SAFE_INTEGER,
};

module.exports = { LARGEST, OVERSIZED };
