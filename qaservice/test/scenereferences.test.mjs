// The scene review's references on the stand-in: the "available" answer of an action schema as a test sets it, one
// reference per create_reference op_id, a scene's video references and the film's linked world in the project
// document, and the free actions that change them; in process on 127.0.0.1.
import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';

import { connectClient, controlRequest, startService, stopService } from './support.mjs';

const KEY = 'test-key-scene-refs-0123';
let server;
let base;
let service;

before(async () => {
  ({ service, server, base } = await startService({ key: KEY }));
});

after(() => stopService({ service, server }));

beforeEach(async () => {
  await controlRequest(base, 'POST', '/__reset', {});
  await controlRequest(base, 'POST', '/__storyboard', {
    films: [{
      storyboard_id: 'f1', title: 'Harbour',
      scenes: [{ uid: 's1' }, { uid: 's2', reference_videos: [{ url: 'https://cdn.vemaris.com/old.mp4', name: 'Old' }] }],
    }],
  });
  await controlRequest(base, 'POST', '/__film-worlds', { worlds: [{ id: 'w1', name: 'Harbour' }], links: { f1: 'w1' } });
});

async function withClient(work) {
  const { client, transport } = await connectClient(`${base}/mcp`, KEY, 'scene-refs-test');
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

async function runAction(call, thread, action, parameters) {
  const turn = (await call('storychat_production_action', { thread_id: thread, action, parameters, op_id: `OP-${action}` })).value.turn_id;
  await call('storychat_turn_status', { turn_id: turn });
  assert.equal((await call('storychat_turn_status', { turn_id: turn })).value.status, 'completed');
}

test('an action schema answers "available" as the test set it, true otherwise', async () => {
  await controlRequest(base, 'POST', '/__workspace', { actionAvailable: { select_scene_take: 'false', stop_scene_shoot: false } });
  await withClient(async (call) => {
    const available = async (action) => (await call('storychat_action_schema', { action })).value.available;
    assert.equal(await available('select_scene_take'), 'false');
    assert.equal(await available('stop_scene_shoot'), false);
    assert.equal(await available('grab_video_reference'), true);
  });
  const refused = await fetch(`${base}/__workspace`, {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ actionAvailable: [] }),
  });
  assert.equal(refused.status, 400);
});

test('create_reference makes one reference per op_id, also when its reply was lost', async () => {
  await controlRequest(base, 'POST', '/__storychat-session', { lostReplies: { create_reference: 1 } });
  await withClient(async (call) => {
    const args = { storyboard_id: 'f1', image_url: 'https://cdn.vemaris.com/frame.png', name: 'Quay', op_id: 'OP-REF' };
    await assert.rejects(call('create_reference', args));
    const again = (await call('create_reference', args)).value;
    assert.equal(again.reference.name, 'Quay');
    await call('create_reference', { ...args, op_id: 'OP-OTHER' });
  });
  const shown = JSON.parse(await (await fetch(`${base}/__workspace`)).text());
  assert.deepEqual(shown.references.map((reference) => reference.name), ['Quay', 'Quay']);
  assert.equal(shown.referenceCalls.length, 3);
});

test('the project document carries the linked world and each scene video references; the actions change them', async () => {
  await withClient(async (call) => {
    const thread = (await call('storychat_ensure_thread', { storyboard_id: 'f1' })).value.thread_id;
    const project = async () =>
      JSON.parse((await call('storychat_read_production', { thread_id: thread, resource: 'project', offset: 0 })).value.content);
    const before = await project();
    assert.equal(before.metadata.film_world_id, 'w1');
    assert.deepEqual(before.scenes.map((scene) => scene.reference_videos.length), [0, 1]);

    const videos = [...before.scenes[1].reference_videos, { url: 'https://cdn.vemaris.com/new.mp4', name: 'New' }];
    await runAction(call, thread, 'set_scene_reference_videos', { scene_index: 1, reference_videos: videos });
    assert.deepEqual((await project()).scenes[1].reference_videos.map((video) => video.name), ['Old', 'New']);

    await runAction(call, thread, 'film_board_entity_save', {
      film_world_id: 'w1', name: 'Quay', kind: 'place', canon_url: 'https://cdn.vemaris.com/f.png',
      current_url: 'https://cdn.vemaris.com/f.png', locked: true,
    });
    const board = JSON.parse((await call('storychat_read_production', { thread_id: thread, resource: 'film_board', id: 'w1' })).value.content);
    assert.deepEqual(board.items.map((entry) => [entry.name, entry.kind, entry.locked]), [['Quay', 'place', true]]);

    await runAction(call, thread, 'update_project_settings', { scene_board_references: true });
    const settings = JSON.parse((await call('storychat_read_production', { thread_id: thread, resource: 'project_settings' })).value.content);
    assert.equal(settings.metadata.scene_board_references, true);
  });
});
