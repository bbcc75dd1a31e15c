// The chat stream's socket: the upgrade's key and Origin checks, welcome, subscribe answers steered by the knobs,
// frames pushed to a chat in a chosen order, drops and the oversize frame; in process on 127.0.0.1.
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import http from 'node:http';
import { after, before, beforeEach, test } from 'node:test';

import { attachCable, identifierOf } from '../src/cable.mjs';
import { controlRequest, startService, stopService } from './support.mjs';

const KEY = 'test-key-cable-0123';
const ORIGIN = 'https://site.example';
let server;
let base;
let service;

before(async () => {
  ({ service, server, base } = await startService({ key: KEY }));
  attachCable(server, service.state, KEY);
});

after(() => stopService({ service, server }));

beforeEach(() => controlRequest(base, 'POST', '/__reset', {}));

// Opens the socket; resolves with { status } when refused, or a reader of the server's text frames.
function open({ key = KEY, origin = ORIGIN } = {}) {
  return new Promise((resolve, reject) => {
    const headers = { Connection: 'Upgrade', Upgrade: 'websocket', 'Sec-WebSocket-Version': '13',
      'Sec-WebSocket-Key': randomBytes(16).toString('base64') };
    if (key) headers.Authorization = `Bearer ${key}`;
    if (origin) headers.Origin = origin;
    const req = http.request(`${base}/cable`, { headers });
    req.on('response', (res) => resolve({ status: res.statusCode }));
    req.on('error', reject);
    req.on('upgrade', (res, socket, head) => {
      let buffer = Buffer.alloc(0);
      const frames = [];
      const waiters = [];
      let closed = null;
      const flush = () => {
        while (waiters.length > 0 && (frames.length > 0 || closed)) waiters.shift()(frames.shift() ?? closed);
      };
      const onData = (data) => {
        buffer = Buffer.concat([buffer, data]);
        for (;;) {
          if (buffer.length < 2) break;
          let length = buffer[1] & 0x7f;
          let offset = 2;
          if (length === 126) { length = buffer.readUInt16BE(2); offset = 4; }
          else if (length === 127) { length = Number(buffer.readBigUInt64BE(2)); offset = 10; }
          if (buffer.length < offset + length) break;
          const opcode = buffer[0] & 0x0f;
          const payload = buffer.subarray(offset, offset + length);
          if (opcode === 1) frames.push(payload.toString('utf8'));
          else if (opcode === 8) closed = { close: payload.length >= 2 ? payload.readUInt16BE(0) : 1005 };
          buffer = buffer.subarray(offset + length);
        }
        flush();
      };
      socket.on('data', onData);
      if (head.length > 0) onData(head);
      socket.on('close', () => { closed ??= { close: 'tcp' }; flush(); });
      socket.on('error', () => {});
      const send = (text) => {
        const payload = Buffer.from(text, 'utf8');
        const mask = randomBytes(4);
        const masked = Buffer.from(payload.map((byte, i) => byte ^ mask[i % 4]));
        socket.write(Buffer.concat([Buffer.from([0x81, 0x80 | payload.length]), mask, masked]));
      };
      const next = () => new Promise((done) => { waiters.push(done); flush(); });
      resolve({ status: 101, next, send, socket });
    });
    req.end();
  });
}

const subscribe = (chatId) => JSON.stringify({ command: 'subscribe', identifier: identifierOf(chatId) });

test('the upgrade needs the key and a site Origin', async () => {
  assert.equal((await open({ key: 'wrong' })).status, 401);
  assert.equal((await open({ key: null })).status, 401);
  assert.equal((await open({ origin: null })).status, 403);
  assert.equal((await open({ origin: 'https://site.example/path' })).status, 403);
  const shown = await controlRequest(base, 'GET', '/__cable');
  assert.equal(shown.openings.length, 4);
});

test('welcome, confirmation and frames in the chosen order', async () => {
  const socket = await open();
  assert.equal(socket.status, 101);
  assert.deepEqual(JSON.parse(await socket.next()), { type: 'welcome' });
  socket.send(subscribe('c1'));
  assert.deepEqual(JSON.parse(await socket.next()), { type: 'reject_subscription', identifier: identifierOf('c1') });
  socket.send(subscribe('chat-1'));
  assert.deepEqual(JSON.parse(await socket.next()), { type: 'confirm_subscription', identifier: identifierOf('chat-1') });
  const frames = [1, 2].map((seq) => ({ type: 'delta', turn_id: 't1', seq, text: String(seq) }));
  for (const [order, seqs] of [['as given', [1, 2]], ['reverse', [2, 1]], ['duplicate', [1, 1, 2, 2]], ['skip', [1]]]) {
    const answer = await controlRequest(base, 'POST', '/__cable/frames', { chat_id: 'chat-1', frames, order });
    assert.equal(answer.sent, seqs.length, order);
    const got = [];
    for (let i = 0; i < seqs.length; i += 1) got.push(JSON.parse(await socket.next()).message.seq);
    assert.deepEqual(got, seqs, order);
  }
  assert.equal((await controlRequest(base, 'POST', '/__cable/frames', { chat_id: 'c1', frames })).sent, 0);
  const shown = await controlRequest(base, 'GET', '/__cable');
  assert.equal(shown.subscribes.length, 2);
  assert.equal(shown.subscribes[0].headers.authorization, `Bearer ${KEY}`);
  await controlRequest(base, 'POST', '/__cable/drop', { mode: 'close' });
  assert.deepEqual(await socket.next(), { close: 1011 });
});

test('the confirm knob and the disconnect and oversize routes', async () => {
  for (const [mode, type, chat] of [['reject', 'reject_subscription', 'chat-1'], ['otherChat', 'confirm_subscription', 'chat-1-other']]) {
    await controlRequest(base, 'POST', '/__scenario', { cableConfirm: mode, cablePingMs: 0 });
    const socket = await open();
    await socket.next();
    socket.send(subscribe('chat-1'));
    assert.deepEqual(JSON.parse(await socket.next()), { type, identifier: identifierOf(chat) }, mode);
    socket.socket.destroy();
  }
  await controlRequest(base, 'POST', '/__scenario', { cableConfirm: 'confirm' });
  const socket = await open();
  await socket.next();
  await controlRequest(base, 'POST', '/__cable/drop', { mode: 'disconnect', reconnect: false });
  assert.deepEqual(JSON.parse(await socket.next()), { type: 'disconnect', reconnect: false });
  await controlRequest(base, 'POST', '/__cable/oversize', {});
  assert.ok((await socket.next()).length > 5 * 1024 * 1024);
  socket.socket.destroy();
});

test('a confirmed chat_send turn is broadcast to the chat', async () => {
  const socket = await open();
  await socket.next();
  socket.send(subscribe('chat-1'));
  await socket.next();
  const { connectClient } = await import('./support.mjs');
  const { client, transport } = await connectClient(`${base}/mcp`, KEY, 'cable-test');
  try {
    const list = JSON.parse((await client.callTool({ name: 'chat_list', arguments: {} })).content[0].text);
    const chatId = (list.chats ?? list.items ?? [])[0]?.chat_id;
    assert.ok(chatId, JSON.stringify(list).slice(0, 200));
    const listener = await open();
    await listener.next();
    listener.send(subscribe(chatId));
    await listener.next();
    await client.callTool({ name: 'chat_send', arguments: { chat_id: chatId, content: 'Hi', confirm: true } });
    const events = [];
    for (;;) {
      const event = JSON.parse(await listener.next()).message;
      events.push(event);
      if (event.type === 'finished') break;
    }
    const text = events.filter((e) => e.type === 'delta' && e.source === 'app').map((e) => e.text).join('');
    assert.equal(text, 'About "Hi": here is a thought.');
    assert.ok(events.some((e) => e.source === 'web' && e.seq > 1));
    assert.ok(events.some((e) => e.type === 'refresh'));
    listener.socket.destroy();
  } finally {
    await transport.close();
    socket.socket.destroy();
  }
});
