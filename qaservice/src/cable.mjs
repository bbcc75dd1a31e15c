// The chat stream's websocket at /cable, as far as the client's opening of it goes: the upgrade is accepted on
// either listener, its request headers are recorded (GET /__cable shows them, newest last), and a welcome message
// is sent. The stream's own protocol is not spoken here. Back to empty on /__reset.
import { createHash } from 'node:crypto';

import { featureControlRoute } from './control.mjs';

const cable = { openings: [] };

const HANDSHAKE_GUID = '258EAFA5-E914-47DA-95CA-C5AB0DC85B11';

function textFrame(text) {
  const payload = Buffer.from(text, 'utf8');
  if (payload.length >= 126) throw new Error('welcome frames are short');
  return Buffer.concat([Buffer.from([0x81, payload.length]), payload]);
}

export function attachCable(server, state) {
  if (state && !state.cableResetHooked) {
    state.cableResetHooked = true;
    state.onReset(() => {
      cable.openings = [];
    });
  }
  server.on('upgrade', (req, socket) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const key = req.headers['sec-websocket-key'];
    if (url.pathname !== '/cable' || typeof key !== 'string') {
      socket.end('HTTP/1.1 404 Not Found\r\nConnection: close\r\n\r\n');
      return;
    }
    cable.openings.push({ path: url.pathname, headers: { ...req.headers } });
    const accept = createHash('sha1').update(key + HANDSHAKE_GUID).digest('base64');
    socket.write(
      'HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n'
        + `Sec-WebSocket-Accept: ${accept}\r\n\r\n`,
    );
    socket.write(textFrame('{"type":"welcome"}'));
    socket.on('error', () => {});
    socket.on('data', (data) => {
      // A close frame from the client (opcode 8) is answered and the connection ends.
      if (data.length > 0 && (data[0] & 0x0f) === 8) socket.end(Buffer.from([0x88, 0]));
    });
  });
}

// GET /__cable (loopback only): the recorded openings.
export function cableRoutes() {
  return featureControlRoute('/__cable', { show: () => cable, apply: () => {} });
}
