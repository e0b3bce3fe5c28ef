'use strict';
// The self-check's arguments: what it throws for, the only thing it throws
// for, and the settings it plays with.
const DEFAULT_SECONDS = 3;
const MAX_SECONDS = 60;
const OPTION_NAMES = ['seconds', 'properties', 'source'];

const isPlainObject = (value) => typeof value === 'object' && value !== null && !Array.isArray(value);

function checkHandle(handle) {
  if (!Buffer.isBuffer(handle)) {
    throw new TypeError("selfCheck: the handle must be a Buffer, as the window's getNativeWindowHandle() gives it");
  }
}

// { x, y, width, height } in device pixels, as attach takes them.
function checkRect(rect) {
  if (!isPlainObject(rect)) throw new TypeError('selfCheck: the rectangle must be an object { x, y, width, height }');
  for (const key of ['x', 'y', 'width', 'height']) {
    if (typeof rect[key] !== 'number' || !Number.isFinite(rect[key])) {
      throw new TypeError(`selfCheck: rectangle.${key} must be a finite number, not ${String(rect[key])}`);
    }
  }
  for (const key of ['width', 'height']) {
    if (rect[key] < 1) throw new RangeError(`selfCheck: rectangle.${key} must be 1 or more, not ${rect[key]}`);
  }
  return { x: Math.trunc(rect.x), y: Math.trunc(rect.y), width: Math.trunc(rect.width), height: Math.trunc(rect.height) };
}

function checkProperties(properties) {
  if (properties === undefined) return {};
  if (!isPlainObject(properties)) throw new TypeError('selfCheck: options.properties must be an object of mpv property names and values');
  // Its player keeps its video output to the end, so that no call lands
  // while the output closes (a call that can wait for ever on Windows).
  if (Object.hasOwn(properties, 'force-window')) {
    throw new RangeError("selfCheck: options.properties cannot set force-window: the check keeps it at yes, so that none of its calls lands while the video output closes");
  }
  for (const [name, value] of Object.entries(properties)) {
    if (!['string', 'number', 'boolean'].includes(typeof value)) {
      throw new TypeError(`selfCheck: options.properties['${name}'] must be a string, number or boolean`);
    }
  }
  return Object.fromEntries(Object.entries(properties).map(([name, value]) => [name, String(value)]));
}

// { seconds, properties, source }: how long the pattern plays once it shows
// (3 s), the properties the app sets on its own players after attach (set
// here the same way, over the fixed options), and a file or URL of the
// app's own to play instead of the pattern.
function checkOptions(options) {
  if (options === undefined) return { seconds: DEFAULT_SECONDS, properties: {}, source: null };
  if (!isPlainObject(options)) throw new TypeError('selfCheck: the options must be an object');
  const unknown = Object.keys(options).filter((key) => !OPTION_NAMES.includes(key));
  if (unknown.length > 0) throw new TypeError(`selfCheck: unknown option ${unknown.join(', ')} (it takes ${OPTION_NAMES.join(', ')})`);
  const seconds = options.seconds ?? DEFAULT_SECONDS;
  if (typeof seconds !== 'number' || !(seconds >= 1 && seconds <= MAX_SECONDS)) {
    throw new RangeError(`selfCheck: options.seconds must be a number from 1 to ${MAX_SECONDS}, not ${String(seconds)}`);
  }
  const source = options.source ?? null;
  if (source !== null && (typeof source !== 'string' || source === '')) throw new TypeError('selfCheck: options.source must be a path or URL');
  return { seconds, properties: checkProperties(options.properties), source };
}

// What the report says of the settings: not the app's file itself, which
// may name the user's own folders.
function describeSettings(settings) {
  return { seconds: settings.seconds, source: settings.source === null ? 'test pattern' : "the app's own", properties: settings.properties };
}

module.exports = { checkHandle, checkRect, checkOptions, describeSettings, DEFAULT_SECONDS, MAX_SECONDS };
