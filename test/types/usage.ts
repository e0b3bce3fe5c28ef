// Every method and the options object used as an app uses them. tsc checks
// this file against index.d.ts in strict mode (test/tools/types.test.js):
// each line marked @ts-expect-error is misuse that the declarations must
// reject, so the check fails when the declarations stop rejecting it as
// well as when they stop accepting the right use.
import { MpvPlayer, MpvPlayerOptions } from 'lumerack-mpv';

declare function show(position: string | null, duration: string | null): void;
declare const handle: Buffer;

const options: MpvPlayerOptions = {
  onEvent() {
    // onEvent may refer to its own player.
    show(player.getProperty('time-pos'), player.getProperty('duration'));
  },
};
const player = new MpvPlayer(options);

// The rectangle can be cut short from the end, down to none.
const attached: boolean = player.attach(handle, 0, 0, 1280, 720);
player.attach(handle);
player.attach(handle, 10);
player.attach(handle, 10, 20);
player.attach(handle, 10, 20, 640);
const resized: null = player.resize(0, 0, 1920, 1080);

const queued: number = player.command('loadfile', '/videos/clip.mp4');
player.command('seek', 10, 'relative');
player.command('stop');
const set: number = player.setProperty('pause', 'yes');
player.setProperty('volume', 50);
const position: string | null = player.getProperty('time-pos');
const raw: string | null = player.getRawProperty('time-pos');
if (position !== null) position.length;
void [attached, resized, queued, set, raw];

// Misuse that the declarations reject.

// @ts-expect-error the options are required
new MpvPlayer();
// @ts-expect-error onEvent is required
new MpvPlayer({});
// @ts-expect-error onEvent must be a function
new MpvPlayer({ onEvent: 'reload' });
// @ts-expect-error onEvent is called with no arguments
new MpvPlayer({ onEvent: (name: string) => show(name, null) });

// @ts-expect-error the handle is a Buffer, not a window id
player.attach(0x400001);
// @ts-expect-error an undefined rectangle value throws: leave values out from the end instead
player.attach(handle, undefined, 20);
// @ts-expect-error the rectangle has four values at most
player.attach(handle, 0, 0, 640, 480, 1);
// @ts-expect-error a rectangle value must be a number
player.attach(handle, '10');

// @ts-expect-error resize needs all four values
player.resize(0, 0, 640);
// @ts-expect-error resize returns null, not a status
const resizeStatus: number = player.resize(0, 0, 640, 480);

// @ts-expect-error command returns a status number
const commandText: string = player.command('stop');
// @ts-expect-error setProperty takes a name and a value
player.setProperty('pause');
// @ts-expect-error a property may have no value
const duration: string = player.getProperty('duration');
// @ts-expect-error a raw property may have no value either
const rawDuration: string = player.getRawProperty('duration');

// @ts-expect-error there is no close method: drop the player instead
player.close();

void [resizeStatus, commandText, duration, rawDuration];
