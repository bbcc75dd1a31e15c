// The stand-in's software-update feed: items signed with the key it shows, and the faults of its newest item.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import { beforeEach, test } from 'node:test';

import { controlRequest, standInForTests } from './support.mjs';

const stand = standInForTests('test-key-appcast');

beforeEach(async () => {
  await controlRequest(stand.base, 'POST', '/__reset', {});
});

function items(xml) {
  return [...xml.matchAll(/<item>([\s\S]*?)<\/item>/g)].map(([, body]) => ({
    build: body.match(/<update:version>(\d+)</)[1],
    url: body.match(/enclosure url="([^"]+)"/)[1],
    length: Number(body.match(/length="(\d+)"/)[1]),
    signature: body.match(/edSignature="([^"]+)"/)?.[1],
  }));
}

async function feed() {
  const response = await fetch(`${stand.base}/appcast.xml`);
  assert.equal(response.status, 200);
  return items(await response.text());
}

function verifies(publicKey, bytes, signature) {
  const key = crypto.createPublicKey({
    key: Buffer.concat([Buffer.from('302a300506032b6570032100', 'hex'), Buffer.from(publicKey, 'base64')]),
    format: 'der',
    type: 'spki',
  });
  return crypto.verify(null, bytes, key, Buffer.from(signature, 'base64'));
}

async function download(url) {
  return Buffer.from(await (await fetch(url)).arrayBuffer());
}

test('every item is signed with the shown key over the bytes it points at, with their length', async () => {
  const { publicKey } = await controlRequest(stand.base, 'GET', '/__appcast');
  assert.equal(Buffer.from(publicKey, 'base64').length, 32);
  const offered = await feed();
  assert.deepEqual(offered.map((item) => item.build), ['1', '3', '2']);
  for (const item of offered) {
    assert.ok(item.url.startsWith(stand.base));
    const bytes = await download(item.url);
    assert.equal(bytes.length, item.length);
    assert.ok(verifies(publicKey, bytes, item.signature));
  }
});

test('the faults spoil the newest item only', async () => {
  const { publicKey } = await controlRequest(stand.base, 'GET', '/__appcast');
  const newest = async (fault) => {
    await controlRequest(stand.base, 'POST', '/__scenario', { appcastFault: fault });
    return (await feed()).find((item) => item.build === '3');
  };
  const bad = await newest('bad-signature');
  assert.equal(verifies(publicKey, await download(bad.url), bad.signature), false);
  assert.equal((await newest('missing-signature')).signature, undefined);
  const short = await newest('wrong-length');
  assert.equal(short.length, (await download(short.url)).length - 1);
  await controlRequest(stand.base, 'POST', '/__scenario', { appcastFault: 'older-only' });
  assert.deepEqual((await feed()).map((item) => item.build), ['0', '1']);
});

test('the feed moves within its origin or to another host name', async () => {
  const same = await fetch(`${stand.base}/appcast/moved/same`, { redirect: 'manual' });
  assert.equal(same.status, 302);
  assert.equal(same.headers.get('location'), '/appcast.xml');
  const host = await fetch(`${stand.base}/appcast/moved/host`, { redirect: 'manual' });
  assert.match(host.headers.get('location'), /^http:\/\/localhost:\d+\/appcast\.xml$/);
});
