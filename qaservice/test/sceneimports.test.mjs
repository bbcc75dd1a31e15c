// The stand-in's scene media imports: scene_media_import_status advancing per poll, and a completed import put on
// its scene once however often it is asked again.
import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';

import { callToolOnce, controlRequest, startService, stopService } from './support.mjs';

const KEY = 'test-key-imports-0123';
let server;
let base;
let service;

before(async () => {
  ({ service, server, base } = await startService({ key: KEY }));
});

after(() => stopService({ service, server }));

beforeEach(async () => {
  await controlRequest(base, 'POST', '/__reset', {});
  await controlRequest(base, 'POST', '/__storyboard', { films: [{ storyboard_id: 'f1', scenes: [{ uid: 'a' }, { uid: 'b' }] }] });
});

const status = (id) => callToolOnce(base, KEY, 'scene_media_import_status', { import_id: id });

test('an import runs until its poll count, then completes and attaches to its scene once', async () => {
  await controlRequest(base, 'POST', '/__scene-starts', {
    imports: { 'imp-1': { readyAfter: 2, storyboard_id: 'f1', scene_uid: 'b' } },
  });
  assert.equal((await status('imp-1')).value.status, 'running');
  assert.equal((await status('imp-1')).value.status, 'completed');
  assert.equal((await status('imp-1')).value.status, 'completed');
  const { imports } = await controlRequest(base, 'GET', '/__scene-starts');
  assert.equal(imports['imp-1'].polls, 3);
  assert.equal(imports['imp-1'].attached, 1);
  const { films } = await controlRequest(base, 'GET', '/__storyboard');
  assert.deepEqual(films[0].scenes.map((scene) => scene.video_status ?? null), [null, 'ready']);
});

test('a failed import carries its error and attaches nothing; an unknown id is an error result', async () => {
  await controlRequest(base, 'POST', '/__scene-starts', {
    imports: { 'imp-2': { outcome: 'failed', error: 'The file was damaged.', storyboard_id: 'f1', scene_uid: 'a' } },
  });
  assert.deepEqual((await status('imp-2')).value, { import_id: 'imp-2', status: 'failed', error: 'The file was damaged.' });
  assert.equal((await controlRequest(base, 'GET', '/__scene-starts')).imports['imp-2'].attached, 0);
  assert.equal((await status('nope')).isError, true);
});
