'use strict';
// libmpv's client API constants as mpv/client.h defines them, named
// without their prefix: EVENT.SHUTDOWN is MPV_EVENT_SHUTDOWN, ERROR.COMMAND
// MPV_ERROR_COMMAND, FORMAT.INT64 MPV_FORMAT_INT64. The helper add-on is
// compiled against that header and reads them from it; loading the helper
// has no side effects, so tests against the real libmpv use this as well.
const { load: loadHelper } = require('./helper');

const { EVENT, ERROR, FORMAT } = loadHelper().clientApi();

module.exports = { EVENT: Object.freeze(EVENT), ERROR: Object.freeze(ERROR), FORMAT: Object.freeze(FORMAT) };
