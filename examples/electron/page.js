// page.js: the page's script (index.html). It shows the position, and keeps
// the video over the element #video: the video is a native window above the
// page, so the page tells the main process where that element is whenever
// it moves, changes size or the scale changes.
const video = document.getElementById('video');
const position = document.getElementById('position');

window.mpv.onPosition((seconds) => {
  position.textContent = seconds === null ? '' : `${Number(seconds).toFixed(1)} s`;
});
window.mpv.onEnded(() => {
  position.textContent = 'ended';
});

// getBoundingClientRect() is in CSS pixels from the corner of the content
// area; device pixels are CSS pixels times devicePixelRatio, which holds the
// display's scale and the page's zoom. The edges are rounded, not the size,
// so that two elements side by side still meet.
function videoArea() {
  const box = video.getBoundingClientRect();
  const scale = window.devicePixelRatio;
  const left = Math.round(box.left * scale);
  const top = Math.round(box.top * scale);
  return { x: left, y: top, width: Math.round(box.right * scale) - left, height: Math.round(box.bottom * scale) - top };
}

let sent = null;
function sendVideoArea() {
  const area = videoArea();
  if (sent !== null && Object.keys(area).every((key) => area[key] === sent[key])) return;
  sent = area;
  window.mpv.setVideoArea(area);
}

// The element's size changes with the layout; its place with the window's
// size and the scroll; devicePixelRatio with the display and the zoom, which
// a media query on the current ratio reports once.
new ResizeObserver(sendVideoArea).observe(video);
window.addEventListener('resize', sendVideoArea);
window.addEventListener('scroll', sendVideoArea, { passive: true });
function followScale() {
  matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener('change', () => {
    sendVideoArea();
    followScale();
  }, { once: true });
}
followScale();
sendVideoArea();
