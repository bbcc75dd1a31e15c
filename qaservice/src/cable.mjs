// The chat stream's websocket at /cable, speaking enough of the channel protocol for the client: the upgrade needs
// the MCP bearer key (401 otherwise) and a site Origin, an https root address (403 otherwise); then a welcome, a ping
// every cablePingMs, and a confirmation of each subscribe command for a chat of the account (a rejection for any
// other chat, or as the cableConfirm knob steers). Tests push frames to a chat's
// subscribers, drop connections and send an oversize frame through the loopback-only routes below. GET /__cable
// shows the openings (their headers), the subscribes and the open connections. Back to empty on /__reset.
import { createHash, timingSafeEqual } from 'node:crypto';

import express from 'express';

import { featureControlRoute, SteeringRefusal } from './control.mjs';
import { defineKnob, isBoolean, isIntegerIn } from './state.mjs';

defineKnob('cablePingMs', {
  defaultValue: 3000,
  check: isIntegerIn(0, 600000),
  description: 'the chat socket sends a ping this often (0: never)',
});
defineKnob('cableConfirm', {
  defaultValue: 'confirm',
  check: (value) => ['confirm', 'reject', 'otherChat', 'none'].includes(value),
  description: 'answer to a subscribe: confirm, reject, a confirmation for another chat, or none',
});
defineKnob('cableConfirmDelayMs', {
  defaultValue: 0,
  check: isIntegerIn(0, 600000),
  description: 'wait this long before answering a subscribe',
});
defineKnob('cableWelcome', {
  defaultValue: true,
  check: isBoolean,
  description: 'send the welcome frame when a chat socket opens',
});

const cable = { openings: [], subscribes: [], connections: new Set() };

// Whether a chat belongs to the account: the general chat tools' module says so when it loads (without it every
// chat does).
let chatOfAccount = () => true;

export function setChatOwnership(check) {
  chatOfAccount = check;
}

const HANDSHAKE_GUID = '258EAFA5-E914-47DA-95CA-C5AB0DC85B11';

function frame(opcode, payload) {
  const length = payload.length;
  let head;
  if (length < 126) head = Buffer.from([0x80 | opcode, length]);
  else if (length < 65536) {
    head = Buffer.alloc(4);
    head[0] = 0x80 | opcode;
    head[1] = 126;
    head.writeUInt16BE(length, 2);
  } else {
    head = Buffer.alloc(10);
    head[0] = 0x80 | opcode;
    head[1] = 127;
    head.writeBigUInt64BE(BigInt(length), 2);
  }
  return Buffer.concat([head, payload]);
}

const textFrame = (text) => frame(1, Buffer.from(text, 'utf8'));

export function identifierOf(chatId) {
  return JSON.stringify({ channel: 'McpChatStreamChannel', chat_id: chatId });
}

function keyMatches(header, key) {
  const match = /^Bearer (.+)$/.exec(header ?? '');
  if (!match || !key) return false;
  const given = Buffer.from(match[1]);
  const expected = Buffer.from(key);
  return given.length === expected.length && timingSafeEqual(given, expected);
}

function siteOrigin(origin) {
  try {
    const url = new URL(origin);
    return url.protocol === 'https:' && origin === `https://${url.host}`;
  } catch {
    return false;
  }
}

// Reads the client's (masked) frames from the bytes so far; returns the unread rest.
function readFrames(buffer, onFrame) {
  let rest = buffer;
  for (;;) {
    if (rest.length < 2) return rest;
    const opcode = rest[0] & 0x0f;
    const masked = (rest[1] & 0x80) !== 0;
    let length = rest[1] & 0x7f;
    let offset = 2;
    if (length === 126) {
      if (rest.length < 4) return rest;
      length = rest.readUInt16BE(2);
      offset = 4;
    } else if (length === 127) {
      if (rest.length < 10) return rest;
      length = Number(rest.readBigUInt64BE(2));
      offset = 10;
    }
    const maskLength = masked ? 4 : 0;
    if (rest.length < offset + maskLength + length) return rest;
    const mask = rest.subarray(offset, offset + maskLength);
    const payload = Buffer.from(rest.subarray(offset + maskLength, offset + maskLength + length));
    if (masked) for (let i = 0; i < payload.length; i += 1) payload[i] ^= mask[i % 4];
    onFrame(opcode, payload);
    rest = rest.subarray(offset + maskLength + length);
  }
}

function refuse(socket, status, text) {
  socket.end(`HTTP/1.1 ${status} ${text}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`);
}

export function attachCable(server, state, key) {
  if (state && !state.cableResetHooked) {
    state.cableResetHooked = true;
    state.onReset(() => {
      for (const connection of cable.connections) connection.socket.destroy();
      cable.openings = [];
      cable.subscribes = [];
      cable.connections.clear();
    });
  }
  server.on('upgrade', (req, socket) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const wsKey = req.headers['sec-websocket-key'];
    socket.on('error', () => {});
    if (url.pathname !== '/cable' || typeof wsKey !== 'string') {
      refuse(socket, 404, 'Not Found');
      return;
    }
    cable.openings.push({ path: url.pathname, headers: { ...req.headers } });
    const knobs = state?.knobs ?? {};
    if (key !== undefined && !keyMatches(req.headers.authorization, key)) {
      refuse(socket, 401, 'Unauthorized');
      return;
    }
    if (key !== undefined && !siteOrigin(req.headers.origin)) {
      refuse(socket, 403, 'Forbidden');
      return;
    }
    const accept = createHash('sha1').update(wsKey + HANDSHAKE_GUID).digest('base64');
    socket.write(
      'HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n'
        + `Sec-WebSocket-Accept: ${accept}\r\n\r\n`,
    );
    const connection = { socket, chats: new Set(), headers: { ...req.headers } };
    cable.connections.add(connection);
    const pingMs = knobs.cablePingMs ?? 3000;
    const ping = pingMs > 0
      ? setInterval(() => socket.write(textFrame(JSON.stringify({ type: 'ping', message: Math.floor(Date.now() / 1000) }))), pingMs)
      : null;
    const end = () => {
      if (ping) clearInterval(ping);
      cable.connections.delete(connection);
    };
    socket.on('close', end);
    if (knobs.cableWelcome ?? true) socket.write(textFrame('{"type":"welcome"}'));
    let pending = Buffer.alloc(0);
    socket.on('data', (data) => {
      pending = readFrames(Buffer.concat([pending, data]), (opcode, payload) => {
        if (opcode === 8) {
          socket.end(frame(8, Buffer.alloc(0)));
          return;
        }
        if (opcode !== 1) return;
        let command;
        try {
          command = JSON.parse(payload.toString('utf8'));
        } catch {
          return;
        }
        if (command?.command !== 'subscribe' || typeof command.identifier !== 'string') return;
        let chatId;
        try {
          chatId = JSON.parse(command.identifier).chat_id;
        } catch {
          return;
        }
        cable.subscribes.push({ identifier: command.identifier, chat_id: chatId, headers: connection.headers });
        const answer = () => {
          const mode = state?.knobs?.cableConfirm ?? 'confirm';
          if (mode === 'none' || socket.destroyed) return;
          if (mode === 'reject' || !chatOfAccount(chatId)) {
            socket.write(textFrame(JSON.stringify({ type: 'reject_subscription', identifier: command.identifier })));
          } else if (mode === 'otherChat') {
            socket.write(textFrame(JSON.stringify({ type: 'confirm_subscription', identifier: identifierOf(`${chatId}-other`) })));
          } else {
            connection.chats.add(chatId);
            socket.write(textFrame(JSON.stringify({ type: 'confirm_subscription', identifier: command.identifier })));
          }
        };
        const delay = state?.knobs?.cableConfirmDelayMs ?? 0;
        if (delay > 0) setTimeout(answer, delay);
        else answer();
      });
    });
  });
}

// Sends a message to every connection subscribed to the chat; returns how many got it.
export function broadcastToChat(chatId, message) {
  let count = 0;
  for (const connection of cable.connections) {
    if (!connection.chats.has(chatId)) continue;
    connection.socket.write(textFrame(JSON.stringify({ identifier: identifierOf(chatId), message })));
    count += 1;
  }
  return count;
}

function reorder(frames, order) {
  switch (order ?? 'as given') {
    case 'duplicate':
      return frames.flatMap((item) => [item, item]);
    case 'skip':
      return frames.filter((_, index) => index !== 1);
    case 'reverse':
      return [...frames].reverse();
    default:
      return frames;
  }
}

// Loopback-only routes: GET /__cable (openings, subscribes, connections); POST /__cable/frames {chat_id, frames
// (message objects) or raw (text), order: as given | duplicate | skip | reverse}; POST /__cable/drop {mode: close
// (1011) | reset | disconnect, reconnect}; POST /__cable/oversize (one 5 MiB text frame to every connection).
export function cableRoutes() {
  const router = express.Router();
  router.use(featureControlRoute('/__cable/frames', {
    show: () => ({}),
    apply: (body) => {
      if (typeof body.chat_id !== 'string') throw new SteeringRefusal('chat_id must be text');
      let sent = 0;
      if (typeof body.raw === 'string') {
        for (const c of cable.connections) {
          if (!c.chats.has(body.chat_id)) continue;
          c.socket.write(textFrame(body.raw));
          sent += 1;
        }
        return { sent };
      }
      if (!Array.isArray(body.frames)) throw new SteeringRefusal('frames must be a list');
      for (const message of reorder(body.frames, body.order)) sent += broadcastToChat(body.chat_id, message);
      return { sent };
    },
  }));
  router.use(featureControlRoute('/__cable/drop', {
    show: () => ({}),
    apply: (body) => {
      const connections = [...cable.connections];
      for (const c of connections) {
        if (body.mode === 'reset') {
          if (typeof c.socket.resetAndDestroy === 'function') c.socket.resetAndDestroy();
          else c.socket.destroy();
        } else if (body.mode === 'disconnect') {
          c.socket.write(textFrame(JSON.stringify({ type: 'disconnect', reconnect: body.reconnect !== false })));
        } else {
          const payload = Buffer.alloc(2);
          payload.writeUInt16BE(1011, 0);
          c.socket.end(frame(8, payload));
        }
      }
      return { connections: connections.length };
    },
  }));
  router.use(featureControlRoute('/__cable/oversize', {
    show: () => ({}),
    apply: () => {
      const text = JSON.stringify({ type: 'ping', message: 'x'.repeat(5 * 1024 * 1024) });
      const connections = [...cable.connections];
      for (const c of connections) c.socket.write(textFrame(text));
      return { connections: connections.length };
    },
  }));
  router.use(featureControlRoute('/__cable', {
    show: () => ({
      openings: cable.openings,
      subscribes: cable.subscribes,
      connections: [...cable.connections].map((c) => ({ chats: [...c.chats], headers: c.headers })),
    }),
    apply: () => {},
  }));
  return router;
}
