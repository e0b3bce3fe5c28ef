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

// Least-squares slope of y over x, for [x, y] points.
function slope(points) {
  const n = points.length;
  if (n < 2) return NaN;
  const meanX = points.reduce((sum, [x]) => sum + x, 0) / n;
  const meanY = points.reduce((sum, [, y]) => sum + y, 0) / n;
  let covariance = 0;
  let variance = 0;
  for (const [x, y] of points) {
    covariance += (x - meanX) * (y - meanY);
    variance += (x - meanX) ** 2;
  }
  return covariance / variance;
}

module.exports = { percentile, median, slope };
