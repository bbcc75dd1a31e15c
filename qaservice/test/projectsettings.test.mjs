// A film's settings written through set_project_settings and through the free action update_project_settings, as
// film_status shows them, and a workspace tool that fails a set number of times; in process on 127.0.0.1.
import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';

import { connectClient, controlRequest, startService, stopService } from './support.mjs';

const KEY = 'test-key-settings-0123';
let server;
let base;
let service;

before(async () => {
  ({ service, server, base } = await startService({ key: KEY }));
});

after(() => stopService({ service, server }));

beforeEach(async () => {
  await controlRequest(base, 'POST', '/__reset', {});
  await controlRequest(base, 'POST', '/__storyboard', { films: [{ storyboard_id: 'f1' }] });
});

async function withClient(work) {
  const { client, transport } = await connectClient(`${base}/mcp`, KEY, 'settings-test');
  try {
    return await work(async (name, args) => {
      const result = await client.callTool({ name, arguments: args });
      return { isError: result.isError === true, value: JSON.parse(result.content[0].text) };
    });
  } finally {
    await transport.terminateSession().catch(() => {});
    await client.close();
  }
}

async function settingsOf(call) {
  return (await call('film_status', { storyboard_id: 'f1', include: ['settings'] })).value.settings;
}

test('set_project_settings keeps every setting it is given where film_status shows it', async () => {
  await withClient(async (call) => {
    const answer = await call('set_project_settings', { storyboard_id: 'f1', video_resolution: '720p', engine: 'swift-motion' });
    assert.equal(answer.isError, false);
    const settings = await settingsOf(call);
    assert.equal(settings.video_resolution, '720p');
    assert.equal(settings.engine, 'swift-motion');
    // The other settings stay.
    assert.equal(settings.image_provider, 'north_star_pro');
    const { settingWrites } = await controlRequest(base, 'GET', '/__storyboard');
    assert.deepEqual(settingWrites, [
      { storyboard_id: 'f1', via: 'set_project_settings', settings: { video_resolution: '720p', engine: 'swift-motion' } },
    ]);
  });
});

test('update_project_settings changes the film once, when its turn completes', async () => {
  await withClient(async (call) => {
    const thread = (await call('storychat_ensure_thread', { storyboard_id: 'f1' })).value.thread_id;
    const schema = (await call('storychat_action_schema', { action: 'update_project_settings' })).value;
    assert.deepEqual(schema.input_schema.properties.image_provider, { type: 'string' });
    const started = await call('storychat_production_action', {
      thread_id: thread, action: 'update_project_settings', parameters: { image_provider: 'pixel-forge' }, op_id: 'OP-1',
    });
    const turn = started.value.turn_id;
    assert.equal((await call('storychat_turn_status', { turn_id: turn })).value.status, 'queued');
    assert.equal((await settingsOf(call)).image_provider, 'north_star_pro');
    assert.equal((await call('storychat_turn_status', { turn_id: turn })).value.status, 'completed');
    assert.equal((await call('storychat_turn_status', { turn_id: turn })).value.status, 'completed');
    assert.equal((await settingsOf(call)).image_provider, 'pixel-forge');
    const { settingWrites } = await controlRequest(base, 'GET', '/__storyboard');
    assert.equal(settingWrites.length, 1);
  });
});

test('a workspace tool told to fail fails that many times, then answers', async () => {
  await controlRequest(base, 'POST', '/__workspace', { failures: { storychat_ensure_thread: { times: 1, detail: 'Busy.' } } });
  await withClient(async (call) => {
    const failed = await call('storychat_ensure_thread', { storyboard_id: 'f1' });
    assert.equal(failed.isError, true);
    assert.deepEqual(failed.value, { error: 'INTERNAL', detail: 'Busy.' });
    const answered = await call('storychat_ensure_thread', { storyboard_id: 'f1' });
    assert.equal(answered.isError, false);
    assert.equal(answered.value.thread_id, 'th-1');
  });
  const refused = await fetch(`${base}/__workspace`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ failures: { storychat_ensure_thread: { times: 'once' } } }),
  });
  assert.equal(refused.status, 400);
});
