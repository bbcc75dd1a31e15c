// A film's narration: its members in the project_settings metadata, changed by the free production action
// "narration" when its turn completes (settings, track, clean-up, a scene's take offset, delivery and voice
// sample), and the schema that action checks against; in process on 127.0.0.1.
import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';

import { connectClient, controlRequest, standInForTests } from './support.mjs';

const KEY = 'test-key-narration-0123';
const stand = standInForTests(KEY);

beforeEach(async () => {
  await controlRequest(stand.base, 'POST', '/__reset', {});
  await controlRequest(stand.base, 'POST', '/__storyboard', {
    films: [{
      storyboard_id: 'f1',
      narration: { narration_mode: 'off', narrator_voice_provider: 'grok', narration_density: 2 },
      scenes: [
        { uid: 's0', pos: 0, narration_url: 'https://media.vemaris.com/audio.mp3', narration_status: 'ready' },
        { uid: 's1', pos: 1, narration_status: 'processing' },
        { uid: 's2', pos: 2, narration_status: 'failed', narration_error: 'No voice.' },
        { uid: 's3', pos: 3, narration_status: 'stale_text', narration_stale: true },
      ],
    }],
  });
});

async function withClient(work) {
  const { client, transport } = await connectClient(`${stand.base}/mcp`, KEY, 'narration-test');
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

async function metadataOf(call, thread) {
  const page = (await call('storychat_read_production', { thread_id: thread, resource: 'project_settings' })).value;
  assert.equal(page.next_offset, undefined);
  return JSON.parse(page.content).metadata;
}

// Runs one narration action to its end.
async function narrate(call, thread, parameters, opID) {
  const turn = (await call('storychat_production_action', { thread_id: thread, action: 'narration', parameters, op_id: opID }))
    .value.turn_id;
  for (let poll = 0; poll < 5; poll += 1) {
    if ((await call('storychat_turn_status', { turn_id: turn })).value.status === 'completed') return;
  }
  assert.fail('the narration turn did not complete');
}

test('the narration action changes the settings metadata once its turn completes', async () => {
  await withClient(async (call) => {
    const thread = (await call('storychat_ensure_thread', { storyboard_id: 'f1' })).value.thread_id;
    const before = await metadataOf(call, thread);
    assert.equal(before.narration_mode, 'off');
    assert.equal(before.narration_density, 2);
    const schema = (await call('storychat_action_schema', { action: 'narration' })).value.input_schema;
    assert.deepEqual(schema.required, ['action']);
    assert.equal(schema.properties.scene_index.minimum, -1);

    await narrate(call, thread, { action: 'settings', enabled: true, density: 4, duck_volume: 0.5 }, 'OP-1');
    await narrate(call, thread, { action: 'track' }, 'OP-2');
    await narrate(call, thread, { action: 'reference', scene_index: 0 }, 'OP-3');
    const after = await metadataOf(call, thread);
    assert.equal(after.narration_mode, 'tts');
    assert.equal(after.narration_density, 4);
    assert.equal(after.narration_duck, 0.5);
    assert.equal(after.narrator_voice_provider, 'grok');
    assert.equal(after.narration_track_url, 'https://media.vemaris.com/audio.mp3');
    assert.deepEqual(after.narrator_voice_ref_urls, ['https://media.vemaris.com/audio.mp3']);
    await narrate(call, thread, { action: 'reference', scene_index: -1 }, 'OP-4');
    assert.deepEqual((await metadataOf(call, thread)).narrator_voice_ref_urls, []);

    // The parameters of each run stay on record by op_id.
    const { runs } = await controlRequest(stand.base, 'GET', '/__storychat-actions');
    assert.deepEqual(runs['OP-1'].parameters, { action: 'settings', enabled: true, density: 4, duck_volume: 0.5 });
  });
});

test('a steered track is stitched for some settings reads and then named, or fails with its error', async () => {
  await controlRequest(stand.base, 'POST', '/__storyboard', { narrationTrack: { reads: 2 } });
  await withClient(async (call) => {
    const thread = (await call('storychat_ensure_thread', { storyboard_id: 'f1' })).value.thread_id;
    await narrate(call, thread, { action: 'track' }, 'OP-T1');
    const first = await metadataOf(call, thread);
    assert.equal(first.narration_track_building, true);
    assert.equal(first.narration_track_url, undefined);
    const second = await metadataOf(call, thread);
    assert.equal(second.narration_track_building, false);
    assert.equal(second.narration_track_url, 'https://media.vemaris.com/audio.mp3');

    // A track that fails: the film's error, the old track gone; the next one clears the error.
    await controlRequest(stand.base, 'POST', '/__storyboard', { narrationTrack: { reads: 0, error: 'Two takes overlap.' } });
    await narrate(call, thread, { action: 'track' }, 'OP-T2');
    const failed = await metadataOf(call, thread);
    assert.equal(failed.narration_track_error, 'Two takes overlap.');
    assert.equal(failed.narration_track_url, undefined);
    assert.equal(failed.narration_track_building, false);
    await controlRequest(stand.base, 'POST', '/__storyboard', { narrationTrack: null });
    await narrate(call, thread, { action: 'track' }, 'OP-T3');
    const again = await metadataOf(call, thread);
    assert.equal(again.narration_track_error, undefined);
    assert.equal(again.narration_track_url, 'https://media.vemaris.com/audio.mp3');
  });
  const refused = await fetch(`${stand.base}/__storyboard`, {
    method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ narrationTrack: { reads: -1 } }),
  });
  assert.equal(refused.status, 400);
});

test('a scene take moves and takes its delivery by the scene place', async () => {
  await withClient(async (call) => {
    const thread = (await call('storychat_ensure_thread', { storyboard_id: 'f1' })).value.thread_id;
    await narrate(call, thread, { action: 'offset', scene_index: 2, offset: 1.25 }, 'OP-1');
    await narrate(call, thread, { action: 'delivery', scene_index: 2, delivery: 'whispered' }, 'OP-2');
    const { films } = await controlRequest(stand.base, 'GET', '/__storyboard');
    const scene = films[0].scenes[2];
    assert.equal(scene.narration_offset, 1.25);
    assert.equal(scene.narration_delivery, 'whispered');
    assert.equal(scene.narration_status, 'failed');
    assert.equal(films[0].scenes[1].narration_offset, undefined);
  });
});

test('voicing a scene take is priced per scene and charged once per op_id when confirmed', async () => {
  await controlRequest(stand.base, 'POST', '/__paid-actions', { voice: { sceneCredits: { 1: 12.5 }, unpricedScene: 2 } });
  await withClient(async (call) => {
    const thread = (await call('storychat_ensure_thread', { storyboard_id: 'f1' })).value.thread_id;
    const schema = (await call('storychat_action_schema', { action: 'narration' })).value.input_schema;
    assert.ok(schema.properties.action.enum.includes('voice'));
    const quote = async (index, opID) => (await call('storychat_production_action', {
      thread_id: thread, action: 'narration', parameters: { action: 'voice', scene_index: index }, op_id: opID,
    })).value;
    assert.deepEqual(await quote(0, 'Q-0'), { confirm_required: true, action: 'narration', variable_cost: false, estimated_credits: 12 });
    assert.equal((await quote(1, 'Q-1')).estimated_credits, 12.5);
    assert.deepEqual(await quote(2, 'Q-2'), { confirm_required: true, action: 'narration' });

    const confirmed = { thread_id: thread, action: 'narration', parameters: { action: 'voice', scene_index: 1 }, confirm: true, op_id: 'Q-1' };
    // The figure named is the one expected back: the whole number above it is another price.
    const rounded = (await call('storychat_production_action', { ...confirmed, op_id: 'Q-1R', expected_cost: 13 })).value;
    assert.equal(rounded.price_changed, true);
    const turn = (await call('storychat_production_action', { ...confirmed, expected_cost: 12.5 })).value.turn_id;
    const again = await call('storychat_production_action', { ...confirmed, expected_cost: 12.5 });
    assert.equal(again.isError, true);
    assert.equal(again.value.turn_id, turn);
    for (let poll = 0; poll < 3; poll += 1) await call('storychat_turn_status', { turn_id: turn });
    const state = await controlRequest(stand.base, 'GET', '/__paid-actions');
    assert.deepEqual(Object.keys(state.ledger), ['Q-1']);
    assert.equal(state.ledger['Q-1'].credits, 12.5);
    assert.deepEqual(state.voiceQuotes.map((quoted) => quoted.scene_index), [0, 1, 2]);
    const { films } = await controlRequest(stand.base, 'GET', '/__storyboard');
    assert.equal(films[0].scenes[1].narration_status, 'ready');
  });
});

test('the steered voicing request fails without a charge', async () => {
  await controlRequest(stand.base, 'POST', '/__paid-actions', { voice: { failingRequest: 1 } });
  await withClient(async (call) => {
    const thread = (await call('storychat_ensure_thread', { storyboard_id: 'f1' })).value.thread_id;
    const failed = await call('storychat_production_action', {
      thread_id: thread, action: 'narration', parameters: { action: 'voice', scene_index: 0 }, confirm: true, op_id: 'V-1',
    });
    assert.equal(failed.isError, true);
    assert.equal(failed.value.error, 'VOICE_FAILED');
    assert.deepEqual((await controlRequest(stand.base, 'GET', '/__paid-actions')).ledger, {});
  });
});

test('update_narrator writes the narrator voice members once its turn completes', async () => {
  await withClient(async (call) => {
    const thread = (await call('storychat_ensure_thread', { storyboard_id: 'f1' })).value.thread_id;
    const run = async (parameters, opID) => {
      const turn = (await call('storychat_production_action', { thread_id: thread, action: 'update_narrator', parameters, op_id: opID }))
        .value.turn_id;
      for (let poll = 0; poll < 5; poll += 1) {
        if ((await call('storychat_turn_status', { turn_id: turn })).value.status === 'completed') return;
      }
      assert.fail('the update_narrator turn did not complete');
    };
    await run({ voice_description: 'Warm, unhurried', voice_id: 'v-7', voice_provider: 'elevenlabs', voice_name: 'Ada' }, 'OP-N1');
    let metadata = await metadataOf(call, thread);
    assert.equal(metadata.narrator_voice, 'Warm, unhurried');
    assert.equal(metadata.narrator_voice_id, 'v-7');
    assert.equal(metadata.narrator_voice_provider, 'elevenlabs');
    assert.equal(metadata.narrator_voice_name, 'Ada');
    // A direction alone keeps the chosen voice.
    await run({ voice_description: 'Brisk' }, 'OP-N2');
    metadata = await metadataOf(call, thread);
    assert.equal(metadata.narrator_voice, 'Brisk');
    assert.equal(metadata.narrator_voice_id, 'v-7');
  });
});
