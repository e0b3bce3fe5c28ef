'use strict';
// Line charts as SVG text, for bench/RESULTS.md: a few panels side by
// side, each with its own y axis, sharing an x axis of player counts
// spaced by their logarithm (1, 2, 4, 8, 16 fall at even steps).
// Plain SVG 1.1 that GitHub and browsers show as an image.

const PANEL = { width: 340, height: 240, left: 56, right: 16, top: 34, bottom: 44 };
const COLOURS = ['#1f77b4', '#d62728', '#2ca02c', '#9467bd'];

const escape = (text) => String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
const round = (value) => Math.round(value * 10) / 10;

// About five round steps from 0 to at least `max`.
function ticks(max) {
  if (!(max > 0)) return [0, 1];
  const raw = max / 5;
  const magnitude = 10 ** Math.floor(Math.log10(raw));
  const step = [1, 2, 2.5, 5, 10].map((m) => m * magnitude).find((s) => s >= raw);
  const top = Math.ceil(max / step) * step;
  return Array.from({ length: Math.round(top / step) + 1 }, (_, i) => round(i * step * 1000) / 1000);
}

// One panel at horizontal offset `x0`: { title, unit, series: [{ name,
// points: [[players, value], ...] }] }.
function panel(x0, xs, { title, unit, series }) {
  const plotW = PANEL.width - PANEL.left - PANEL.right;
  const plotH = PANEL.height - PANEL.top - PANEL.bottom;
  const logs = xs.map((x) => Math.log2(x));
  const [minLog, maxLog] = [Math.min(...logs), Math.max(...logs)];
  const px = (x) => x0 + PANEL.left + (maxLog === minLog ? plotW / 2 : ((Math.log2(x) - minLog) / (maxLog - minLog)) * plotW);
  const yTicks = ticks(Math.max(...series.flatMap((s) => s.points.map(([, y]) => y)).filter(Number.isFinite)));
  const yTop = yTicks[yTicks.length - 1];
  const py = (y) => PANEL.top + plotH - (y / yTop) * plotH;
  const out = [];
  out.push(`<text x="${x0 + PANEL.width / 2}" y="18" text-anchor="middle" font-size="13">${escape(title)}</text>`);
  for (const y of yTicks) {
    out.push(`<line x1="${x0 + PANEL.left}" x2="${x0 + PANEL.left + plotW}" y1="${round(py(y))}" y2="${round(py(y))}" stroke="#ddd"/>`);
    out.push(`<text x="${x0 + PANEL.left - 6}" y="${round(py(y)) + 4}" text-anchor="end" font-size="11">${y}</text>`);
  }
  for (const x of xs) {
    out.push(`<text x="${round(px(x))}" y="${PANEL.top + plotH + 16}" text-anchor="middle" font-size="11">${x}</text>`);
  }
  out.push(`<text x="${x0 + PANEL.left + plotW / 2}" y="${PANEL.height - 8}" text-anchor="middle" font-size="11">players at once</text>`);
  out.push(`<text x="${x0 + 14}" y="${PANEL.top + plotH / 2}" text-anchor="middle" font-size="11" transform="rotate(-90 ${x0 + 14} ${PANEL.top + plotH / 2})">${escape(unit)}</text>`);
  out.push(`<rect x="${x0 + PANEL.left}" y="${PANEL.top}" width="${plotW}" height="${plotH}" fill="none" stroke="#888"/>`);
  series.forEach((s, i) => {
    const points = s.points.filter(([, y]) => Number.isFinite(y));
    const colour = COLOURS[i % COLOURS.length];
    out.push(`<polyline fill="none" stroke="${colour}" stroke-width="2" points="${points.map(([x, y]) => `${round(px(x))},${round(py(y))}`).join(' ')}"/>`);
    for (const [x, y] of points) out.push(`<circle cx="${round(px(x))}" cy="${round(py(y))}" r="3" fill="${colour}"><title>${escape(`${s.name}, ${x}: ${y}`)}</title></circle>`);
  });
  return out.join('\n');
}

// panels: as panel() takes them; every panel has the same series names,
// shown once in a legend below.
function lineCharts(panels, { caption } = {}) {
  const xs = [...new Set(panels.flatMap((p) => p.series.flatMap((s) => s.points.map(([x]) => x))))].sort((a, b) => a - b);
  const width = PANEL.width * panels.length;
  const legendY = PANEL.height + 10;
  const height = legendY + 20 + (caption ? 18 : 0);
  const parts = [
    `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}" font-family="sans-serif">`,
    `<rect width="${width}" height="${height}" fill="#fff"/>`,
    ...panels.map((p, i) => panel(i * PANEL.width, xs, p)),
  ];
  panels[0].series.forEach((s, i) => {
    const x = PANEL.left + i * 260;
    parts.push(`<line x1="${x}" x2="${x + 24}" y1="${legendY}" y2="${legendY}" stroke="${COLOURS[i % COLOURS.length]}" stroke-width="2"/>`);
    parts.push(`<text x="${x + 30}" y="${legendY + 4}" font-size="12">${escape(s.name)}</text>`);
  });
  if (caption) parts.push(`<text x="8" y="${legendY + 26}" font-size="11" fill="#555">${escape(caption)}</text>`);
  parts.push('</svg>');
  return `${parts.join('\n')}\n`;
}

module.exports = { lineCharts, ticks };
