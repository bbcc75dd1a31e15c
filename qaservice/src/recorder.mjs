// Records every request outside the control API: method, path, headers as sent (names in their own case, in
// order, repeats kept) and the body as text, plus the status it got, the body bytes it was sent and whether the
// connection closed before the reply was complete. Tests read these through /__log.
import express from 'express';

// Bodies are read in full before any handler sees them, so the log holds exactly what came in. The bound keeps a
// misbehaving client from filling memory; larger bodies get 413 (and are still recorded, without their bytes).
// A benchmark that uploads large files raises it for its own stand-in with QASERVICE_MAX_BODY_BYTES.
function bodyLimit(text) {
  const value = Number(text);
  return Number.isInteger(value) && value > 0 ? value : 8 * 1024 * 1024;
}
export const MAX_BODY_BYTES = bodyLimit(process.env.QASERVICE_MAX_BODY_BYTES);

export function isControlPath(path) {
  return path.startsWith('/__');
}

export function bodyReader() {
  const raw = express.raw({ type: () => true, limit: MAX_BODY_BYTES });
  return (req, res, next) => {
    raw(req, res, (error) => {
      if (!Buffer.isBuffer(req.body)) req.body = Buffer.alloc(0);
      req.bodyText = req.body.toString('utf8');
      if (req.logEntry) req.logEntry.body = req.bodyText;
      if (error) {
        req.bodyError = error;
        res.status(error.status ?? 400).json({ error: error.type ?? 'bad_request', message: error.message });
        return;
      }
      next();
    });
  };
}

export function requestRecorder(state) {
  return (req, res, next) => {
    if (isControlPath(req.path)) return next();
    const headers = [];
    for (let index = 0; index + 1 < req.rawHeaders.length; index += 2) {
      headers.push([req.rawHeaders[index], req.rawHeaders[index + 1]]);
    }
    const entry = state.record({
      time: new Date().toISOString(),
      scheme: req.socket.encrypted ? 'https' : 'http',
      method: req.method,
      path: req.originalUrl,
      host: req.headers.host ?? null,
      headers,
      body: '',
      status: null,
      closedEarly: false,
      bytesSent: 0,
    });
    // Body bytes handed to the connection (media tests count what one download moved).
    const count = (chunk, encoding) => {
      if (chunk === undefined || chunk === null || typeof chunk === 'function') return;
      entry.bytesSent += Buffer.isBuffer(chunk) || chunk instanceof Uint8Array
        ? chunk.length
        : Buffer.byteLength(String(chunk), typeof encoding === 'string' ? encoding : 'utf8');
    };
    const write = res.write;
    res.write = function (chunk, encoding, ...rest) {
      count(chunk, encoding);
      return write.call(this, chunk, encoding, ...rest);
    };
    const end = res.end;
    res.end = function (chunk, encoding, ...rest) {
      count(chunk, encoding);
      return end.call(this, chunk, encoding, ...rest);
    };
    // The client went away (or the connection dropped) before the reply was complete.
    res.on('close', () => {
      if (!res.writableFinished) entry.closedEarly = true;
    });
    // The status is taken when the head goes out: an event stream may stay open long after that.
    const writeHead = res.writeHead;
    res.writeHead = function (...args) {
      entry.status = typeof args[0] === 'number' ? args[0] : res.statusCode;
      return writeHead.apply(this, args);
    };
    // The body reader that runs next fills in entry.body.
    req.logEntry = entry;
    next();
  };
}
