// The package from an ES module, as a named import and as the default export.
import mpv, { MpvPlayer } from 'lumerack-mpv';

const named: MpvPlayer = new MpvPlayer({ onEvent() {} });
const viaDefault: MpvPlayer = new mpv.MpvPlayer({ onEvent() {} });
void [named, viaDefault];
