// The stand-in's scene writes and upload slots, in process on 127.0.0.1 with free ports, through the SDK's client.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { after, before, beforeEach, test } from 'node:test';

import { HANG_GUARD_MS, connectClient, startService, stopService } from './support.mjs';

const KEY = 'test-key-writes-0123';
let server;
let base;
let service;
// The listener the seed links its media on, as the running stand-in describes it (none: not seeded).
let seedMediaBase;

before(async () => {
  // Both listeners are this plain one here: the route does not care which listener takes the PUT.
  ({ service, server, base } = await startService({
    key: KEY,
    describe: () => ({ httpsBase: base.replace(/^http:/, 'https:'), httpBase: base, seedMediaBase }),
  }));
});

after(() => stopService({ service, server }));

beforeEach(async () => {
  await control('POST', '/__reset', {});
});

async function control(method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers: { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(HANG_GUARD_MS),
  });
  return response.json();
}

async function withClient(work) {
  const { client, transport } = await connectClient(`${base}/mcp`, KEY, 'writes-test');
  try {
    return await work(client);
  } finally {
    await transport.terminateSession().catch(() => {});
    await client.close();
  }
}

async function call(client, name, args) {
  const result = await client.callTool({ name, arguments: args });
  return { isError: result.isError === true, value: JSON.parse(result.content[0].text) };
}

async function order() {
  const { films } = await control('GET', '/__storyboard');
  return films[0].scenes.map((scene) => `${scene.pos}:${scene.uid}`);
}

test('scene writes change the film once per op_id and number the scenes afresh', async () => {
  await control('POST', '/__storyboard', { films: [{ storyboard_id: 'f1', scenes: [{ uid: 'a' }, { uid: 'b' }] }] });
  await withClient(async (client) => {
    const insert = { storyboard_id: 'f1', after: { uid: 'a' }, image_prompt: 'Rain.', op_id: 'op-1' };
    const first = await call(client, 'insert_scene', insert);
    const again = await call(client, 'insert_scene', insert);
    assert.equal(again.value.duplicate, true);
    assert.equal(again.value.scene.uid, first.value.scene.uid);
    const added = first.value.scene.uid;
    assert.deepEqual(await order(), ['0:a', `1:${added}`, '2:b']);

    await call(client, 'move_scene', { storyboard_id: 'f1', scene: { uid: 'b' }, after: 'start', op_id: 'op-2' });
    assert.deepEqual(await order(), ['0:b', '1:a', `2:${added}`]);

    const unconfirmed = await call(client, 'delete_scene', { storyboard_id: 'f1', scene: { uid: 'a' }, op_id: 'op-3' });
    assert.equal(unconfirmed.isError, true);
    await call(client, 'delete_scene', { storyboard_id: 'f1', scene: { uid: 'a' }, confirm: true, op_id: 'op-4' });
    assert.deepEqual(await order(), ['0:b', `1:${added}`]);

    await control('POST', '/__scene-writes', { failBatch: 2 });
    const edit = (op) => call(client, 'edit_scenes', { storyboard_id: 'f1', edits: [{ scene: { uid: 'b' }, patch: { duration: 9 } }], op_id: op });
    assert.equal((await edit('op-5')).isError, false);
    assert.equal((await edit('op-6')).isError, true);
  });
});

test('a basic server lists neither move_scene nor the optional fields', async () => {
  await control('POST', '/__scene-writes', { profile: 'basic' });
  await withClient(async (client) => {
    const { tools } = await client.listTools();
    const names = tools.map((tool) => tool.name);
    assert.ok(!names.includes('move_scene'));
    assert.ok(!names.includes('set_scene_cast'));
    const insert = tools.find((tool) => tool.name === 'insert_scene');
    assert.ok(!('scene_type' in insert.inputSchema.properties));
  });
});

test('a slot is on the listener the seed links its media on, unless it is steered to the other', async () => {
  const slotOf = (client) =>
    call(client, 'prepare_media_upload', { filename: 'a.wav', mime_type: 'audio/wav', file_size: 10 }).then(({ value }) => value.upload_url);
  await withClient(async (client) => {
    const https = base.replace(/^http:/, 'https:');
    try {
      seedMediaBase = undefined;
      assert.ok((await slotOf(client)).startsWith(`${https}/upload/slots/`));
      seedMediaBase = base;
      assert.ok((await slotOf(client)).startsWith(`${base}/upload/slots/`));
      await control('POST', '/__uploads', { slotScheme: 'https' });
      assert.ok((await slotOf(client)).startsWith(`${https}/upload/slots/`));
    } finally {
      seedMediaBase = undefined;
    }
  });
});

test('an upload slot takes the body as a stream and keeps only its length, hash and headers', async () => {
  await control('POST', '/__uploads', { headers: { 'x-meta': 'one' }, slotScheme: 'http' });
  const body = Buffer.alloc(300000, 7);
  await withClient(async (client) => {
    const { value: slot } = await call(client, 'prepare_media_upload', { filename: 'a.mp4', mime_type: 'video/mp4', file_size: body.length });
    assert.equal(slot.content_type, 'video/mp4');
    assert.deepEqual(slot.upload_headers, { 'x-meta': 'one' });
    const response = await fetch(slot.upload_url, { method: 'PUT', body, headers: { 'Content-Type': 'video/mp4' } });
    assert.equal(response.status, 200);
  });
  const { received } = await control('GET', '/__uploads');
  assert.equal(received.length, 1);
  assert.equal(received[0].bytes, body.length);
  assert.equal(received[0].sha256, createHash('sha256').update(body).digest('hex'));
});

test("a change behind the client replaces a scene's clip or cuts, and a bad one is refused", async () => {
  await control('POST', '/__storyboard', { films: [{ storyboard_id: 'f1', scenes: [{ uid: 'a', video_url: 'https://m/a.mp4', cuts: [[0, 2]] }] }] });
  await control('POST', '/__scene-writes', { changeBehind: { storyboard_id: 'f1', uid: 'a', cuts: [[0.5, 3]] } });
  await control('POST', '/__scene-writes', { changeBehind: { storyboard_id: 'f1', uid: 'a', video_url: 'https://m/b.mp4' } });
  await withClient(async (client) => {
    const { value } = await call(client, 'read_scenes', { storyboard_id: 'f1', detail: 'full', scene: { uid: 'a' } });
    assert.deepEqual(value.scene.cuts, [[0.5, 3]]);
    assert.equal(value.scene.video_url, 'https://m/b.mp4');
  });
  await control('POST', '/__scene-writes', { changeBehind: { storyboard_id: 'f1', uid: 'a', video_status: 'failed', narration_source: 'master_slice' } });
  await withClient(async (client) => {
    const { value } = await call(client, 'read_scenes', { storyboard_id: 'f1', detail: 'full', scene: { uid: 'a' } });
    assert.equal(value.scene.video_status, 'failed');
    assert.equal(value.scene.narration_source, 'master_slice');
  });
  const refusals = [{ storyboard_id: 'f1', uid: 'z' }, { storyboard_id: 'f1', uid: 'a', cuts: [[0]] }, 'a',
    { storyboard_id: 'f1', uid: 'a', video_status: 3 }, { storyboard_id: 'f1', uid: 'a', narration_source: null }];
  for (const changeBehind of refusals) {
    const refused = await fetch(`${base}/__scene-writes`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ changeBehind }),
    });
    assert.equal(refused.status, 400);
  }
});

test("set_scene_keyframe_ref runs as a free action turn and sets the scene's keyframe reference", async () => {
  await control('POST', '/__storyboard', { films: [{ storyboard_id: 'f1', scenes: [{ uid: 'a' }, { uid: 'b' }] }] });
  await control('POST', '/__storychat-actions', { completeAfterPolls: 1 });
  await withClient(async (client) => {
    const schema = (await call(client, 'storychat_action_schema', { action: 'set_scene_keyframe_ref' })).value;
    assert.deepEqual(schema.input_schema.required, ['scene_index', 'use_keyframe']);
    const { thread_id: thread } = (await call(client, 'storychat_ensure_thread', { storyboard_id: 'f1' })).value;
    const started = await call(client, 'storychat_production_action', {
      thread_id: thread, action: 'set_scene_keyframe_ref', parameters: { scene_index: 1, use_keyframe: true }, op_id: 'OP-K1',
    });
    assert.equal((await call(client, 'storychat_turn_status', { turn_id: started.value.turn_id })).value.status, 'completed');
  });
  const { films } = await control('GET', '/__storyboard');
  assert.equal(films[0].scenes[1].keyframe_as_reference, true);
  assert.equal(films[0].scenes[0].keyframe_as_reference, undefined);
});

test("regenerate_scene_text rewrites the scene's prompts when its turn completes, or fails as told", async () => {
  await control('POST', '/__storyboard', {
    films: [{ storyboard_id: 'f1', scenes: [{ uid: 'a', image_prompt: 'Old.' }, { uid: 'b', image_prompt: 'Kept.' }] }],
  });
  await control('POST', '/__storychat-actions', { completeAfterPolls: 2 });
  await withClient(async (client) => {
    const { thread_id: thread } = (await call(client, 'storychat_ensure_thread', { storyboard_id: 'f1' })).value;
    const run = (op) => call(client, 'storychat_production_action', {
      thread_id: thread, action: 'regenerate_scene_text', parameters: { scene_index: 0 }, op_id: op,
    });
    const started = await run('OP-R1');
    assert.equal((await call(client, 'storychat_turn_status', { turn_id: started.value.turn_id })).value.status, 'queued');
    let { films } = await control('GET', '/__storyboard');
    assert.equal(films[0].scenes[0].image_prompt, 'Old.');
    assert.equal((await call(client, 'storychat_turn_status', { turn_id: started.value.turn_id })).value.status, 'completed');
    ({ films } = await control('GET', '/__storyboard'));
    assert.match(films[0].scenes[0].image_prompt, /^Scene 1, written again \(1\)/);
    assert.equal(films[0].scenes[1].image_prompt, 'Kept.');

    await control('POST', '/__storychat-actions', { failing: { regenerate_scene_text: 'The writer is resting.' } });
    const failed = await run('OP-R2');
    assert.equal(failed.isError, true);
    assert.deepEqual(failed.value, { error: 'ACTION_FAILED', detail: 'The writer is resting.' });
    const refused = await fetch(`${base}/__storychat-actions`, {
      method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ failing: { x: 1 } }),
    });
    assert.equal(refused.status, 400);
  });
});

test('a drawn reference reaches the board after the reads the knob names, a redrawn one replaces its picture', async () => {
  await control('POST', '/__storyboard', {
    films: [{
      storyboard_id: 'f1', scenes: [{ uid: 'a' }],
      board: {
        cards: [{ id: 'r1', title: 'Bakery', image_url: 'https://media.vemaris.com/old.png' }],
        slots: [{ name: 'Tram', prompt: 'An old green tram', asset_type: 'vehicle', scene_indices: [0] }],
      },
    }],
    referencePictureReads: 1,
  });
  await control('POST', '/__storychat-actions', { completeAfterPolls: 1 });
  await withClient(async (client) => {
    const { thread_id: thread } = (await call(client, 'storychat_ensure_thread', { storyboard_id: 'f1' })).value;
    const draw = async (parameters, op) => {
      const quoted = await call(client, 'storychat_production_action', { thread_id: thread, action: 'generate_reference', parameters, op_id: op });
      assert.equal(quoted.value.confirm_required, true);
      const started = await call(client, 'storychat_production_action', {
        thread_id: thread, action: 'generate_reference', parameters, op_id: op, confirm: true, expected_cost: 10,
      });
      assert.equal((await call(client, 'storychat_turn_status', { turn_id: started.value.turn_id })).value.status, 'completed');
    };
    const board = async () => (await call(client, 'read_reference_board', { storyboard_id: 'f1' })).value;
    await draw({ suggestion: { name: 'Tram', prompt: 'An old green tram', asset_type: 'vehicle' } }, 'OP-D1');
    assert.equal((await board()).slots.length, 1);
    const drawn = await board();
    assert.equal(drawn.slots.length, 0);
    assert.equal(drawn.cards[1].title, 'Tram');
    await control('POST', '/__storyboard', { referencePictureReads: 0 });
    await draw({ suggestion: { name: 'Bakery', prompt: 'Bakery', asset_type: 'place' }, replace_url: 'https://media.vemaris.com/old.png' }, 'OP-D2');
    assert.notEqual((await board()).cards[0].image_url, 'https://media.vemaris.com/old.png');
  });
});

test('the studio film has three shot scenes on the own media route, and a failed edit_scene comes once', async () => {
  const { film } = await control('POST', '/__studio-film', { narration: { narration_mix: 'over' } });
  assert.equal(film.aspect_ratio, '9:16');
  const shot = film.scenes.filter((scene) => scene.has_video);
  assert.deepEqual(shot.map((scene) => scene.pos), [2, 3, 4]);
  assert.ok(shot.every((scene) => scene.video_url.startsWith(`${base}/media/`) && scene.narration_url === `${base}/media/audio.mp3`));
  await control('POST', '/__scene-writes', { failEditOnce: true });
  await withClient(async (client) => {
    // Listed with its three clips and a poster on the same route.
    const listed = (await call(client, 'list_films', {})).value.films[0];
    assert.deepEqual([listed.with_video, listed.thumbnail_url], [3, `${base}/media/seed/scene-2.png`]);
    const edit = (op) => call(client, 'edit_scene', { storyboard_id: 'studio-film', scene: { uid: 'studio-b-two' }, patch: { cuts: [[0, 1]] }, op_id: op });
    assert.equal((await edit('op-1')).isError, true);
    assert.equal((await edit('op-2')).isError, false);
  });
  // Listed without them on request, and with them counted from its scenes again.
  await control('POST', '/__storyboard', { filmListing: { 'studio-film': null } });
  await withClient(async (client) => {
    const listed = (await call(client, 'list_films', {})).value.films[0];
    assert.deepEqual([listed.with_video, listed.thumbnail_url], [undefined, undefined]);
  });
  await control('POST', '/__storyboard', { filmListing: { 'studio-film': true } });
  await withClient(async (client) => {
    const listed = (await call(client, 'list_films', {})).value.films[0];
    assert.deepEqual([listed.with_video, listed.thumbnail_url], [3, undefined]);
  });
  const writes = await control('GET', '/__scene-writes');
  assert.equal(writes.failEditOnce, false);
  assert.deepEqual(writes.edits, [{ storyboard_id: 'studio-film', uid: 'studio-b-two', patch: { cuts: [[0, 1]] } }]);
  const { films } = await control('GET', '/__storyboard');
  assert.deepEqual(films[0].scenes[3].cuts, [[0, 1]]);
});

test('update_board_reference lists the service\'s asset types and purposes in its order, until a switch removes them', async () => {
  const schemaOf = async () => withClient(async (client) => {
    const { tools } = await client.listTools();
    return tools.find((tool) => tool.name === 'update_board_reference').inputSchema.properties;
  });
  const listed = await schemaOf();
  assert.deepEqual(listed.asset_type.enum, ['location', 'place', 'prop', 'vehicle', 'character', 'style_reference', 'general']);
  assert.deepEqual(listed.reference_purpose.enum, ['primary_environment', 'set_detail', 'continuity_only', 'style_only']);

  await control('POST', '/__storyboard-editing', { boardEnums: false });
  const plain = await schemaOf();
  assert.equal(plain.asset_type.enum, undefined);
  assert.equal(plain.reference_purpose.enum, undefined);
  assert.equal(plain.asset_type.type, 'string');
});

test('the seeded reference library holds 50 pictures that list_references filters by text and type', async () => {
  await control('POST', '/__seed', { mediaBase: base });
  await withClient(async (client) => {
    const all = await call(client, 'list_references', {});
    assert.equal(all.value.references.length, 40);
    assert.equal((await call(client, 'list_references', { limit: 100 })).value.references.length, 50);
    const trams = await call(client, 'list_references', { q: 'TRAM' });
    assert.deepEqual(trams.value.references.map((card) => card.title),
      ['Tram at dusk', 'Tram in the rain', 'Tram at night', 'Tram at dawn', 'Tram in winter']);
    const vehicles = await call(client, 'list_references', { q: 'tram', asset_type: 'vehicle' });
    assert.ok(vehicles.value.references.every((card) => card.asset_type === 'vehicle' && card.title.startsWith('Tram')));
    assert.ok(vehicles.value.references.length >= 1 && vehicles.value.references.length < 5);
    for (const card of all.value.references) assert.ok(card.image_url.startsWith(`${base}/media/seed/`), card.image_url);
  });
});

test('the cast list shortens a long appearance prompt and says so; the full read and an edit keep it whole', async () => {
  const long = 'A tall woman in a long grey raincoat, '.repeat(8);
  await control('POST', '/__storyboard', {
    films: [{ storyboard_id: 'f1', scenes: [], characters: [{ uid: 'c1', name: 'Mara', appearance_prompt: long }, { uid: 'c2', name: 'Theo', appearance_prompt: 'Flour on his sleeves.' }] }],
  });
  await withClient(async (client) => {
    const listed = (await call(client, 'read_characters', { storyboard_id: 'f1' })).value.characters;
    assert.equal(listed[0].appearance_prompt_truncated, true);
    assert.ok(long.startsWith(listed[0].appearance_prompt.slice(0, -1)) && listed[0].appearance_prompt.endsWith('…'));
    assert.ok(listed[0].appearance_prompt.length < long.length);
    assert.deepEqual([listed[1].appearance_prompt, listed[1].appearance_prompt_truncated], ['Flour on his sleeves.', undefined]);

    const full = (await call(client, 'read_characters', { storyboard_id: 'f1', detail: 'full', character: { uid: 'c1' } })).value.character;
    assert.deepEqual([full.appearance_prompt, full.appearance_prompt_truncated], [long, undefined]);
    await call(client, 'edit_character', { storyboard_id: 'f1', character: { uid: 'c1' }, patch: { name: 'Mara B.' }, op_id: 'op-1' });
    const { films } = await control('GET', '/__storyboard');
    assert.deepEqual([films[0].characters[0].name, films[0].characters[0].appearance_prompt], ['Mara B.', long]);
  });
});

test('filmCharacters patches a character in place: a long look is then listed shortened; unknown names are refused', async () => {
  await control('POST', '/__storyboard', { films: [{ storyboard_id: 'f1', scenes: [], characters: [{ uid: 'c1', name: 'Mara' }] }] });
  const long = 'A raincoat the colour of wet slate, '.repeat(6);
  await control('POST', '/__storyboard', { filmCharacters: { f1: { c1: { appearance_prompt: long } } } });
  await withClient(async (client) => {
    const listed = (await call(client, 'read_characters', { storyboard_id: 'f1' })).value.characters;
    assert.deepEqual([listed[0].name, listed[0].appearance_prompt_truncated], ['Mara', true]);
    const full = (await call(client, 'read_characters', { storyboard_id: 'f1', detail: 'full', character: { uid: 'c1' } })).value.character;
    assert.equal(full.appearance_prompt, long);
  });
  for (const body of [{ filmCharacters: { f1: { nobody: {} } } }, { filmCharacters: { f9: {} } }, { filmCharacters: { f1: [] } }]) {
    const refused = await control('POST', '/__storyboard', body);
    assert.match(String(refused.error), /^no (character|film)|^filmCharacters must/);
  }
});

test('filmFinalVideo gives a film its assembled film and takes it away; other addresses are refused', async () => {
  await control('POST', '/__storyboard', { films: [{ storyboard_id: 'f1', scenes: [] }] });
  const film = 'https://cdn.vemaris.test/films/f1.mp4';
  await control('POST', '/__storyboard', { filmFinalVideo: { f1: film } });
  await withClient(async (client) => {
    assert.equal((await call(client, 'film_status', { storyboard_id: 'f1' })).value.final_video_url, film);
  });
  await control('POST', '/__storyboard', { filmFinalVideo: { f1: null } });
  await withClient(async (client) => {
    assert.equal((await call(client, 'film_status', { storyboard_id: 'f1' })).value.final_video_url, undefined);
  });
  for (const body of [{ filmFinalVideo: { f1: 'file:///etc/passwd' } }, { filmFinalVideo: { f9: film } }, { filmFinalVideo: [] }]) {
    const refused = await control('POST', '/__storyboard', body);
    assert.match(String(refused.error), /^no film|^filmFinalVideo must/);
  }
});

test('set_scene_cast refuses a call naming a failing name and changes nothing; a truncated prompt says so in full', async () => {
  await control('POST', '/__storyboard', {
    films: [{
      storyboard_id: 'f1',
      characters: [{ uid: 'c1', name: 'Mara' }, { uid: 'c2', name: 'Theo' }],
      scenes: [{ uid: 'a', in_frame: ['Mara'], image_prompt: 'Rain…', image_prompt_truncated: true }, { uid: 'b' }],
    }],
  });
  await control('POST', '/__scene-writes', { failingCastNames: ['Theo'] });
  await withClient(async (client) => {
    const refused = await call(client, 'set_scene_cast', {
      storyboard_id: 'f1', scene: { uid: 'a' }, characters: [{ name: 'Theo' }], mode: 'add', op_id: 'cast-1',
    });
    assert.equal(refused.isError, true);
    assert.equal(refused.value.detail, 'Theo cannot join this scene now.');
    const removed = await call(client, 'set_scene_cast', {
      storyboard_id: 'f1', scene: { uid: 'a' }, characters: [{ name: 'Mara' }], mode: 'remove', op_id: 'cast-2',
    });
    assert.deepEqual(removed.value.in_frame, []);
    const full = (await call(client, 'read_scenes', { storyboard_id: 'f1', detail: 'full', scene: { uid: 'a' } })).value.scene;
    assert.equal(full.image_prompt_truncated, true);
    assert.equal(full.image_prompt_partial, false);
    const other = (await call(client, 'read_scenes', { storyboard_id: 'f1', detail: 'full', scene: { uid: 'b' } })).value.scene;
    assert.equal(other.image_prompt_truncated, false);
  });
  const { castCalls } = await control('GET', '/__scene-writes');
  assert.deepEqual(castCalls, [{ uid: 'a', mode: 'add', names: ['Theo'] }, { uid: 'a', mode: 'remove', names: ['Mara'] }]);
});

test("attach_scene_media is listed and saves an uploaded file into its scene, once per op_id", async () => {
  await control('POST', '/__storyboard', { films: [{ storyboard_id: 'f1', scenes: [{ uid: 'a' }, { uid: 'b' }] }] });
  await withClient(async (client) => {
    const { tools } = await client.listTools();
    assert.ok(tools.some((tool) => tool.name === 'attach_scene_media'));
    const attach = (args) => call(client, 'attach_scene_media', { storyboard_id: 'f1', scene: { uid: 'a' }, ...args });
    const frame = 'https://media.vemaris.test/uploads/u1/frame.png';
    const clip = 'https://media.vemaris.test/uploads/u2/clip.mp4';
    const rows = [
      [{ media_type: 'image', source_url: frame, op_id: 'op-1' }, false, { image_url: frame, has_image: true }],
      [{ media_type: 'video', source_url: clip, op_id: 'op-2' }, false, { video_url: clip, has_video: true }],
      // The same op_id again changes nothing: the frame stays.
      [{ media_type: 'image', source_url: 'https://media.vemaris.test/uploads/u3/other.png', op_id: 'op-1' }, false, { image_url: frame }],
      [{ media_type: 'image', source_url: '/home/me/frame.png', op_id: 'op-3' }, true, { image_url: frame }],
      [{ media_type: 'hologram', source_url: frame, op_id: 'op-4' }, true, {}],
      [{ media_type: 'image', source_url: frame, op_id: 'op-5', scene: { uid: 'z' } }, true, {}],
    ];
    for (const [args, refused, expected] of rows) {
      const answer = await attach(args);
      assert.equal(answer.isError, refused, JSON.stringify(args));
      if (!refused) assert.equal(answer.value.status, 'completed');
      const { value } = await call(client, 'read_scenes', { storyboard_id: 'f1', detail: 'full', scene: { uid: 'a' } });
      for (const [key, wanted] of Object.entries(expected)) assert.equal(value.scene[key], wanted, `${JSON.stringify(args)}: ${key}`);
    }
  });
  await control('POST', '/__storyboard-editing', { omitted: ['attach_scene_media'] });
  await withClient(async (client) => {
    const { tools } = await client.listTools();
    assert.ok(!tools.some((tool) => tool.name === 'attach_scene_media'));
  });
});
