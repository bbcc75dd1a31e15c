// The stand-in's voice catalogue: list_voices honours the provider, the scope, the language, the gender, the search
// text and the paging; its previews are a media fixture; the knob makes the next call (only) an error result.
import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';

import { callToolOnce, connectClient, controlRequest, standInForTests } from './support.mjs';

const KEY = 'test-key-voices-0123';
const stand = standInForTests(KEY);

beforeEach(async () => {
  await controlRequest(stand.base, 'POST', '/__reset', {});
  // The catalogue's ledger is kept by the module, which the first session hooks to resets: start it clean here.
  await controlRequest(stand.base, 'POST', '/__scene-starts', { reset: true });
});

const voices = async (args) => (await callToolOnce(stand.base, KEY, 'list_voices', { provider: 'elevenlabs', ...args })).value;

async function rawCall(args) {
  const { client, transport } = await connectClient(`${stand.base}/mcp`, KEY, 'voices-test');
  try {
    const result = await client.callTool({ name: 'list_voices', arguments: args });
    return { isError: result.isError === true, text: result.content[0].text };
  } finally {
    await transport.terminateSession().catch(() => {});
    await client.close();
  }
}

test('sixty voices page through in pages of 24 with a fixture preview each', async () => {
  const ids = [];
  let offset = 0;
  for (;;) {
    const page = await voices({ offset, limit: 24 });
    ids.push(...page.voices.map((voice) => voice.voice_id));
    if (page.next_offset === undefined) break;
    offset = page.next_offset;
  }
  assert.equal(ids.length, 60);
  assert.equal(new Set(ids).size, 60);
  const first = await voices({ limit: 1 });
  assert.equal(first.voices[0].preview_url, 'https://media.vemaris.com/audio.mp3');
  // One sample is gone from the media hosts.
  const all = await voices({ q: 'Voice 7', limit: 50 });
  assert.equal(all.voices.find((voice) => voice.voice_id === 'v-7').preview_url, 'https://media.vemaris.com/gone/voice-7.mp3');
});

test('every filter narrows the list', async () => {
  const german = await voices({ language: 'de', limit: 50 });
  assert.ok(german.voices.length > 0 && german.voices.every((voice) => voice.language === 'de'));
  const male = await voices({ gender: 'male', limit: 50 });
  assert.ok(male.voices.length > 0 && male.voices.every((voice) => voice.gender === 'male'));
  const mine = await voices({ mine_only: true, limit: 50 });
  assert.deepEqual(mine.voices.map((voice) => voice.voice_id), ['v-10', 'v-20', 'v-30', 'v-40', 'v-50', 'v-60']);
  const searched = await voices({ q: '  voice 12 ', limit: 50 });
  assert.deepEqual(searched.voices.map((voice) => voice.voice_id), ['v-12']);
  const other = await rawCall({ provider: 'grok' });
  assert.equal(other.isError, true);
});

test('the knob fails the next call once, and the calls are listed', async () => {
  await controlRequest(stand.base, 'POST', '/__scene-starts', { voicesFailOnce: 'The voice library is resting.' });
  const failed = await rawCall({ provider: 'elevenlabs' });
  assert.deepEqual(failed, { isError: true, text: 'The voice library is resting.' });
  assert.equal((await voices({ limit: 2 })).voices.length, 2);
  const { voiceRequests } = await controlRequest(stand.base, 'GET', '/__scene-starts');
  assert.equal(voiceRequests.length, 2);
  assert.deepEqual(voiceRequests[1], { provider: 'elevenlabs', limit: 2 });
});
