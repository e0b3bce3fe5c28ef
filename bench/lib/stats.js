'use strict';
// Order statistics of samples; nearest rank, so a figure is always one
// that was measured.

function sorted(values) {
  return Float64Array.from(values).sort();
}

function percentile(values, p) {
  if (values.length === 0) return NaN;
  const order = sorted(values);
  const rank = Math.min(order.length - 1, Math.max(0, Math.ceil((p / 100) * order.length) - 1));
  return order[rank];
}

const median = (values) => percentile(values, 50);

module.exports = { percentile, median };
