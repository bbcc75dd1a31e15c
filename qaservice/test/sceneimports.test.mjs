// The stand-in's scene media imports (scene_media_import_status advancing per poll, a completed import put on its
// scene once however often it is asked again), the render packets of prepare_scene_render, and overlapping pricing.
import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';

import { callToolOnce, controlRequest, standInForTests } from './support.mjs';

const KEY = 'test-key-imports-0123';
const stand = standInForTests(KEY);

beforeEach(async () => {
  await controlRequest(stand.base, 'POST', '/__reset', {});
  await controlRequest(stand.base, 'POST', '/__storyboard', { films: [{ storyboard_id: 'f1', scenes: [{ uid: 'a' }, { uid: 'b' }] }] });
});

const status = (id) => callToolOnce(stand.base, KEY, 'scene_media_import_status', { import_id: id });

test('an import runs until its poll count, then completes and attaches to its scene once', async () => {
  await controlRequest(stand.base, 'POST', '/__scene-starts', {
    imports: { 'imp-1': { readyAfter: 2, storyboard_id: 'f1', scene_uid: 'b' } },
  });
  assert.equal((await status('imp-1')).value.status, 'running');
  assert.equal((await status('imp-1')).value.status, 'completed');
  assert.equal((await status('imp-1')).value.status, 'completed');
  const { imports } = await controlRequest(stand.base, 'GET', '/__scene-starts');
  assert.equal(imports['imp-1'].polls, 3);
  assert.equal(imports['imp-1'].attached, 1);
  const { films } = await controlRequest(stand.base, 'GET', '/__storyboard');
  assert.deepEqual(films[0].scenes.map((scene) => scene.video_status ?? null), [null, 'ready']);
});

test('a failed import carries its error and attaches nothing; an unknown id is an error result', async () => {
  await controlRequest(stand.base, 'POST', '/__scene-starts', {
    imports: { 'imp-2': { outcome: 'failed', error: 'The file was damaged.', storyboard_id: 'f1', scene_uid: 'a' } },
  });
  assert.deepEqual((await status('imp-2')).value, { import_id: 'imp-2', status: 'failed', error: 'The file was damaged.' });
  assert.equal((await controlRequest(stand.base, 'GET', '/__scene-starts')).imports['imp-2'].attached, 0);
  assert.equal((await status('nope')).isError, true);
});

test('render packets carry the scene prompt, kept and droppable references, and the steered preflight', async () => {
  const prepare = () => callToolOnce(stand.base, KEY, 'prepare_scene_render', { storyboard_id: 'f1', scene: { uid: 'b' }, kind: 'video' });
  const clean = (await prepare()).value;
  assert.equal(clean.render_packet_id, 'packet-1');
  assert.equal(clean.duration, 6);
  assert.deepEqual(clean.preflight, { ok: true, issues: [] });
  assert.deepEqual(clean.references.map((reference) => reference.role), ['referenceImages', 'firstFrame', 'moodBoard', 'reference']);
  // A frame's packet sends the previous shot as a further picture: a picture has no first frame.
  const frame = (await callToolOnce(stand.base, KEY, 'prepare_scene_render', { storyboard_id: 'f1', scene: { uid: 'b' }, kind: 'image' })).value;
  assert.deepEqual(frame.references.map((reference) => reference.role), ['referenceImages', 'referenceImages', 'moodBoard', 'reference']);
  await controlRequest(stand.base, 'POST', '/__scene-starts', { packetPreflight: 'issues' });
  assert.equal((await prepare()).value.preflight.issues[0].message, 'The character sheet for Mara is missing.');
  await controlRequest(stand.base, 'POST', '/__scene-starts', { packetPreflight: 'unverified' });
  assert.deepEqual((await prepare()).value.preflight, { ok: false });
  const { packets } = await controlRequest(stand.base, 'GET', '/__scene-starts');
  assert.deepEqual(packets.map((packet) => packet.preflight), ['ok', 'ok', 'issues', 'unverified']);
  assert.equal((await callToolOnce(stand.base, KEY, 'prepare_scene_render', { storyboard_id: 'none', scene: { uid: 'b' } })).isError, true);
});

test('pricing calls held open are counted while they overlap', async () => {
  await controlRequest(stand.base, 'POST', '/__scene-starts', { quoteDelayMs: 200 });
  const price = (uid) => callToolOnce(stand.base, KEY, 'start_scene_generation', { storyboard_id: 'f1', scene: { uid }, kind: 'video', confirm: false });
  const answers = await Promise.all([price('a'), price('b')]);
  assert.deepEqual(answers.map((answer) => answer.value.cost_credits), [12.5, 12.5]);
  await price('a');
  const ledger = await controlRequest(stand.base, 'GET', '/__scene-starts');
  assert.equal(ledger.quotes.length, 3);
  assert.equal(ledger.mostQuotesInFlight, 2);
});
