// The media hosts of the stand-in: objects by host and path, ranges, HEAD, per-path rules and the byte count in
// the log, in process on 127.0.0.1 (the Host header stands in for the name).
import assert from 'node:assert/strict';
import http from 'node:http';
import { after, before, beforeEach, test } from 'node:test';

import { generatedBytes, objectKeyOf, parseRange } from '../src/routes/media.mjs';
import { HANG_GUARD_MS, startService, stopService } from './support.mjs';

let server;
let base;
let service;

before(async () => {
  ({ service, server, base } = await startService());
});

after(() => stopService({ service, server }));

beforeEach(() => service.state.reset());

// node's fetch refuses to set Host, so requests go through http.request.
function get(path, { host, method = 'GET', headers = {} } = {}) {
  return new Promise((resolve, reject) => {
    const request = http.request(base + path, { method, headers: { ...headers, ...(host ? { Host: host } : {}) } }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks), complete: response.complete }));
      response.on('error', () => resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks), complete: false }));
    });
    request.on('error', reject);
    request.end();
  });
}

async function control(method, path, body) {
  const response = await fetch(base + path, { method, body, signal: AbortSignal.timeout(HANG_GUARD_MS) });
  assert.equal(response.status, 200, await response.text());
}

test('object keys by host and path', () => {
  const cases = [
    ['media.vemaris.com', '/u/a.mp4', 'u/a.mp4'],
    ['cdn.vemaris.com', '/resized/640/u/a.png', 'u/a.png'],
    ['cdn.vemaris.com', '/resized/640', null],
    ['storage.vemaris.com', '/vemaris/u/a.mp4', 'u/a.mp4'],
    ['storage.vemaris.com', '/u/a.mp4', null],
    ['vemaris.eu', '/audio/v.mp3', 'audio/v.mp3'],
    ['vemaris.com', '/u/a.mp4', null],
    ['127.0.0.1', '/media/u/a.mp4', 'u/a.mp4'],
  ];
  for (const [host, path, key] of cases) assert.equal(objectKeyOf(host, path), key, `${host}${path}`);
});

test('ranges', () => {
  assert.deepEqual(parseRange('bytes=0-9', 100), { start: 0, end: 9 });
  assert.deepEqual(parseRange('bytes=90-', 100), { start: 90, end: 99 });
  assert.deepEqual(parseRange('bytes=-10', 100), { start: 90, end: 99 });
  assert.deepEqual(parseRange('bytes=50-500', 100), { start: 50, end: 99 });
  assert.equal(parseRange('bytes=100-', 100), 'invalid');
  assert.equal(parseRange('items=0-1', 100), 'invalid');
  assert.equal(parseRange(undefined, 100), null);
});

test('serves objects by host with ranges, HEAD and types, and logs the bytes sent', async () => {
  await control('POST', '/__media/objects/u/clip.mp4?bytes=1000');
  const whole = await get('/vemaris/u/clip.mp4', { host: 'storage.vemaris.com' });
  assert.equal(whole.status, 200);
  assert.equal(whole.headers['content-type'], 'video/mp4');
  assert.deepEqual(whole.body, generatedBytes(1000));

  const part = await get('/u/clip.mp4', { host: 'media.vemaris.com', headers: { Range: 'bytes=10-19' } });
  assert.equal(part.status, 206);
  assert.equal(part.headers['content-range'], 'bytes 10-19/1000');
  assert.deepEqual(part.body, generatedBytes(1000).subarray(10, 20));

  const head = await get('/media/u/clip.mp4', { method: 'HEAD' });
  assert.equal(head.status, 200);
  assert.equal(head.headers['content-length'], '1000');

  assert.equal((await get('/media/u/none.mp4')).status, 404);
  assert.equal((await get('/media/u/clip.mp4', { headers: { Range: 'bytes=2000-' } })).status, 416);

  const log = await (await fetch(`${base}/__log`)).json();
  assert.deepEqual(log.entries.map((entry) => entry.bytesSent).slice(0, 3), [1000, 10, 0]);
});

test('rules: status, wrong type, html page and a body cut short', async () => {
  await control('PUT', '/__media/objects/u/a.png', Buffer.from('PNGDATA'));
  await control('POST', '/__media/rules', JSON.stringify({ path: '/vemaris/u/a.png', host: 'storage.vemaris.com', status: 404 }));
  assert.equal((await get('/vemaris/u/a.png', { host: 'storage.vemaris.com' })).status, 404);
  assert.equal((await get('/u/a.png', { host: 'media.vemaris.com' })).status, 200);

  await control('POST', '/__media/rules', JSON.stringify({ path: '/media/u/a.png', wrongType: true }));
  assert.equal((await get('/media/u/a.png')).headers['content-type'].split(';')[0], 'text/plain');
  await control('POST', '/__media/rules', JSON.stringify({ path: '/media/u/a.png', noType: true }));
  const untyped = await get('/media/u/a.png');
  assert.equal(untyped.status, 200);
  assert.equal(untyped.headers['content-type'], undefined);
  await control('POST', '/__media/rules', JSON.stringify({ path: '/media/u/a.png', html: true }));
  const html = await get('/media/u/a.png');
  assert.equal(html.status, 200);
  assert.match(html.body.toString(), /<html>/);

  await control('POST', '/__media/objects/u/big.mp4?bytes=100000');
  await control('POST', '/__media/rules', JSON.stringify({ path: '/media/u/big.mp4', dropAfterBytes: 100 }));
  const cut = await get('/media/u/big.mp4');
  assert.equal(cut.complete, false);
  assert.ok(cut.body.length < 100000);

  await control('DELETE', '/__media');
  assert.equal((await get('/media/u/a.png')).status, 404);
});

// Reads until `enough` bytes came, then hangs up; resolves with the head and the count read.
function readThenHangUp(path, enough, timeoutMs = 10000) {
  return new Promise((resolve, reject) => {
    const request = http.request(base + path, (response) => {
      let received = 0;
      const done = () => {
        clearTimeout(timer);
        request.destroy();
        resolve({ status: response.statusCode, headers: response.headers, received });
      };
      const timer = setTimeout(done, timeoutMs);
      response.on('data', (chunk) => {
        received += chunk.length;
        if (received >= enough) done();
      });
      response.on('end', done);
    });
    request.on('error', (error) => (error.code === 'ECONNRESET' ? undefined : reject(error)));
    request.end();
  });
}

test('rules: a body without end and a size announced but never sent', async () => {
  await control('POST', '/__media/rules', JSON.stringify({ path: '/media/u/endless.png', endless: true }));
  const endless = await readThenHangUp('/media/u/endless.png', 8 * 1024 * 1024);
  assert.equal(endless.status, 200);
  assert.equal(endless.headers['content-length'], undefined);
  assert.ok(endless.received >= 8 * 1024 * 1024, `read ${endless.received}`);

  await control('POST', '/__media/rules', JSON.stringify({ path: '/media/u/huge.mp4', declaredBytes: 5 * 1024 ** 3 }));
  const huge = await readThenHangUp('/media/u/huge.mp4', 1, 500);
  assert.equal(huge.status, 200);
  assert.equal(huge.headers['content-length'], String(5 * 1024 ** 3));
  assert.equal(huge.received, 0);
});
