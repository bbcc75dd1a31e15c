// A new film made by a director from a brief, on the road the program takes: a thread, the creation action followed
// to its end, the film's conversation thread, a priced and then delivered message. The conversation keeps what was
// sent and the director's answer, the production documents carry the brief's settings, and the answer writes a
// script of three scenes; the seeded threads keep their canned transcript. Its frames, its director's clips and its
// final film are then made from the seed's media, each paid start charged once. In process on 127.0.0.1.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, beforeEach, test } from 'node:test';

import { SEED_ASSEMBLY_CREDITS } from '../src/seed.mjs';
import { directedSceneMedia } from '../src/tools/storyboard.mjs';
import { HANG_GUARD_MS, controlRequest, fixturesState, startService, stopService, withToolCalls } from './support.mjs';

const KEY = 'test-key-directedfilm-0123';
let server;
let base;
let service;
let stateDir;

// The media fixtures are served, so that a film is assembled from its clips.
before(async () => {
  stateDir = fixturesState('qaservice-directed-');
  ({ service, server, base } = await startService({ key: KEY, stateDir }));
});

after(async () => {
  await stopService({ service, server });
  fs.rmSync(stateDir, { recursive: true, force: true });
});

// A served film's streams as ffprobe reads them: its picture's size and length, and whether it has sound.
async function probedFilm(address) {
  const response = await fetch(address, { signal: AbortSignal.timeout(HANG_GUARD_MS) });
  assert.equal(response.status, 200, address);
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'qaservice-probe-')), 'film.mp4');
  try {
    fs.writeFileSync(file, Buffer.from(await response.arrayBuffer()));
    const probe = JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-show_entries',
      'stream=codec_type,width,height,duration', '-of', 'json', file]).toString());
    const picture = probe.streams.find((stream) => stream.codec_type === 'video');
    return {
      size: `${picture.width}x${picture.height}`,
      seconds: Number(picture.duration),
      sound: probe.streams.some((stream) => stream.codec_type === 'audio'),
    };
  } finally {
    fs.rmSync(path.dirname(file), { recursive: true, force: true });
  }
}

beforeEach(() => controlRequest(base, 'POST', '/__reset', {}));

function withClient(work) {
  return withToolCalls(`${base}/mcp`, KEY, 'directedfilm-test', work);
}

async function finished(call, turn) {
  for (let polls = 0; polls < 20; polls += 1) {
    const status = (await call('storychat_turn_status', { turn_id: turn })).value.status;
    if (status !== 'queued' && status !== 'running') return status;
  }
  return 'never';
}

// The whole document of a production resource, read piece by piece.
async function documentOf(call, thread, resource) {
  let whole = '';
  let offset = 0;
  for (let pages = 0; pages < 100; pages += 1) {
    const page = await call('storychat_read_production', { thread_id: thread, resource, offset });
    if (page.isError) return page;
    whole += page.value.content;
    if (page.value.next_offset === undefined) return { isError: false, value: JSON.parse(whole) };
    offset = page.value.next_offset;
  }
  throw new Error('endless document');
}

async function makeFilm(call, brief) {
  const draft = (await call('storychat_create_thread', { op_id: 'brief-1.thread' })).value;
  const accepted = (await call('storychat_production_action', {
    thread_id: draft.thread_id, action: 'create_storychat_project', parameters: brief, confirm: true, op_id: 'brief-1.project',
  })).value;
  assert.equal(await finished(call, accepted.turn_id), 'completed');
  let whole = '';
  for (let offset = 0; offset !== undefined;) {
    const page = (await call('storychat_action_result', { turn_id: accepted.turn_id, offset })).value;
    whole += page.content;
    offset = page.next_offset;
  }
  const result = JSON.parse(whole);
  const ensured = (await call('storychat_ensure_thread', { storyboard_id: result.storyboard_id, purpose: 'conversation' })).value;
  return { film: result.storyboard_id, thread: ensured.thread_id, draft: draft.thread_id };
}

const BRIEF = { topic: 'A lighthouse keeper waits for the last boat.', target_duration: 30, aspect_ratio: '9:16', language: 'de' };

// The account's listed threads as [thread_id, storyboard_id, title].
async function listedThreads(call) {
  const listed = (await call('storychat_list_threads', { limit: 100 })).value.threads;
  return listed.map((entry) => [entry.thread_id, entry.storyboard_id, entry.title]);
}

test("the brief's thread becomes the new film's conversation, listed once as that film; the seeded threads stay", async () => {
  await controlRequest(base, 'POST', '/__seed', {});
  await withClient(async (call) => {
    const seeded = await listedThreads(call);
    assert.ok(seeded.length > 0);
    const { film, thread, draft } = await makeFilm(call, BRIEF);
    assert.equal(thread, draft);
    assert.deepEqual(await listedThreads(call), [[draft, film, BRIEF.topic], ...seeded]);
    // Made again under the same op_id: the same thread, the same film.
    assert.deepEqual((await call('storychat_create_thread', { op_id: 'brief-1.thread' })).value, { thread_id: draft, storyboard_id: film });

    // A named thread keeps its name; a creation on a seeded film's thread leaves that thread as it was.
    const named = (await call('storychat_create_thread', { op_id: 'brief-2.thread', title: 'My harbour film' })).value;
    const second = (await call('storychat_production_action', {
      thread_id: named.thread_id, action: 'create_storychat_project', parameters: { topic: 'A harbour at dawn.' }, confirm: true, op_id: 'brief-2.project',
    })).value;
    assert.equal(await finished(call, second.turn_id), 'completed');
    const [seededThread, seededFilm] = seeded[0];
    const third = (await call('storychat_production_action', {
      thread_id: seededThread, action: 'create_storychat_project', parameters: { topic: 'Elsewhere.' }, confirm: true, op_id: 'brief-3.project',
    })).value;
    assert.equal(await finished(call, third.turn_id), 'completed');
    const listed = await listedThreads(call);
    assert.deepEqual(listed.slice(0, 2), [[named.thread_id, 'sbf-2', 'My harbour film'], [draft, film, BRIEF.topic]]);
    assert.deepEqual(listed.slice(2), seeded);
    assert.equal((await call('storychat_ensure_thread', { storyboard_id: seededFilm, purpose: 'conversation' })).value.thread_id, seededThread);
  });
});

test("a new film's thread keeps the message sent and the director's answer, and the answer writes its script", async () => {
  await withClient(async (call) => {
    const { film, thread } = await makeFilm(call, BRIEF);
    // Before anything is sent: an empty transcript of its own, the brief's settings and no script yet.
    assert.deepEqual((await call('storychat_read_thread', { thread_id: thread })).value.messages, []);
    const settings = await documentOf(call, thread, 'project_settings');
    assert.equal(settings.isError, false, settings.text);
    assert.equal(settings.value.storyboard_id, film);
    assert.equal(settings.value.aspect_ratio, '9:16');
    assert.equal(settings.value.language, 'de');
    assert.equal(settings.value.metadata.target_duration, 30);
    assert.equal((await call('read_scenes', { storyboard_id: film })).value.total, 0);

    const priced = (await call('storychat_send_message', { thread_id: thread, content: BRIEF.topic, op_id: 'brief-1.message' })).value;
    assert.equal(priced.confirm_required, true);
    const sent = (await call('storychat_send_message', {
      thread_id: thread, content: BRIEF.topic, op_id: 'brief-1.message', confirm: true,
    })).value;
    assert.equal(await finished(call, sent.turn_id), 'completed');
    // A repeated delivery of the same op_id adds nothing.
    await call('storychat_send_message', { thread_id: thread, content: BRIEF.topic, op_id: 'brief-1.message', confirm: true });

    const transcript = (await call('storychat_read_thread', { thread_id: thread })).value.messages;
    assert.deepEqual(transcript.map((message) => [message.role, message.content]), [
      ['user', BRIEF.topic],
      ['assistant', 'Here is the plan.  \nScene one opens on rain.'],
    ]);
    const scenes = (await call('read_scenes', { storyboard_id: film })).value;
    assert.equal(scenes.total, 3);
    for (const listed of scenes.scenes) {
      const full = (await call('read_scenes', { storyboard_id: film, detail: 'full', scene: { uid: listed.uid } })).value.scene;
      assert.ok(typeof full.image_prompt === 'string' && full.image_prompt !== '' && typeof full.video_prompt === 'string', JSON.stringify(full));
    }
    assert.deepEqual(scenes.scenes.map((scene) => scene.duration), [10, 10, 10]);
    const project = await documentOf(call, thread, 'project');
    assert.equal(project.value.counts.scenes, 3);
    // The film is the account's newest.
    assert.equal((await call('list_films', {})).value.films[0].storyboard_id, film);
  });
});

test('the older idea and seconds make a film too; seeded threads keep their canned transcript', async () => {
  await withClient(async (call) => {
    const { thread } = await makeFilm(call, { idea: 'Rain on a tin roof.', seconds: 12 });
    const settings = await documentOf(call, thread, 'project_settings');
    assert.equal(settings.value.aspect_ratio, '16:9');
    assert.equal(settings.value.metadata.target_duration, 12);

    // A thread of a film that was not made here answers as before.
    const other = (await call('storychat_ensure_thread', { storyboard_id: 'sb-elsewhere', purpose: 'conversation' })).value;
    const canned = (await call('storychat_read_thread', { thread_id: other.thread_id })).value.messages;
    assert.equal(canned[0].content, 'Make it rain.');
    assert.equal((await documentOf(call, other.thread_id, 'project_settings')).isError, true);
  });
});

// Polls generation_status until no scene of the film is queued or running.
async function rendered(call, film) {
  for (let polls = 0; polls < 20; polls += 1) {
    const scenes = (await call('generation_status', { storyboard_id: film })).value.scenes;
    if (scenes.every((scene) => !['queued', 'running'].includes(scene.image_status) && !['queued', 'running'].includes(scene.video_status)))
      return scenes;
  }
  throw new Error('the renders never finished');
}

test("a new film's frames, its director's clips and its final film are made, each paid start charged once", async () => {
  await controlRequest(base, 'POST', '/__seed', { mediaBase: base });
  await withClient(async (call) => {
    const { film, thread } = await makeFilm(call, BRIEF);
    await call('storychat_send_message', { thread_id: thread, content: BRIEF.topic, op_id: 'brief-1.message' });
    const sent = (await call('storychat_send_message', { thread_id: thread, content: BRIEF.topic, op_id: 'brief-1.message', confirm: true })).value;
    assert.equal(await finished(call, sent.turn_id), 'completed');
    const uids = (await call('read_scenes', { storyboard_id: film })).value.scenes.map((scene) => scene.uid);

    // Frames: each scene priced, then started under its op_id; a repeated start is the same job, charged once.
    for (const uid of uids) {
      const quote = (await call('start_scene_generation', { storyboard_id: film, scene: { uid }, kind: 'image', confirm: false })).value;
      const start = { storyboard_id: film, scene: { uid }, kind: 'image', confirm: true, expected_cost: quote.cost_credits, op_id: `frame-${uid}` };
      assert.equal((await call('start_scene_generation', start)).value.started, true);
      assert.equal((await call('start_scene_generation', start)).value.duplicate, true);
    }
    const starts = (await controlRequest(base, 'GET', '/__scene-starts')).starts;
    assert.deepEqual(starts.map((each) => [each.scene, each.charged]), uids.map((uid) => [uid, 4]));
    assert.ok((await rendered(call, film)).every((scene) => scene.image_status === 'ready'));
    const drawn = (await call('read_scenes', { storyboard_id: film })).value.scenes;
    // The seed's pictures in the film's portrait shape, on its media route.
    assert.deepEqual(drawn.map((scene) => scene.image_url), ['scene-1.png', 'scene-2.png', 'scene-3.png'].map((file) => `${base}/media/seed/9x16/${file}`));

    // Clips: the director's run is priced per unshot scene, started once at that price and charged once.
    const balanceBefore = (await controlRequest(base, 'GET', '/__billing')).balance;
    const status = (await call('agent_run', { storyboard_id: film, action: 'status' })).value;
    assert.deepEqual([status.pending_scenes, status.quote_total_credits], [3, 36]);
    const quoted = (await call('agent_run', { storyboard_id: film, action: 'start' })).value;
    assert.deepEqual([quoted.confirm_required, quoted.quote_total_credits], [true, 36]);
    // The share is the price's of the balance now, to one decimal.
    assert.equal(quoted.share_of_balance_pct, Math.round((1000 * 36) / balanceBefore) / 10);
    const run = { storyboard_id: film, action: 'start', confirm: true, expected_cost: 36, op_id: 'shoot-1' };
    assert.equal((await call('agent_run', run)).value.started, true);
    assert.equal((await call('agent_run', run)).value.duplicate, true);
    assert.deepEqual((await controlRequest(base, 'GET', '/__paid-actions')).ledger['shoot-1'].credits, 36);
    assert.equal((await controlRequest(base, 'GET', '/__billing')).balance, balanceBefore - 36);
    assert.equal((await call('agent_run', { storyboard_id: film, action: 'status' })).value.run.status, 'running');
    assert.ok((await rendered(call, film)).every((scene) => scene.video_status === 'ready'));
    // The seed's clip with sound in the film's shape, one address per scene.
    const shot = (await call('read_scenes', { storyboard_id: film })).value.scenes;
    assert.deepEqual(shot.map((scene) => scene.video_url), uids.map((uid) => `${base}/media/seed/9x16/scene-4.mp4?scene=${uid}`));
    assert.deepEqual(await probedFilm(shot[0].video_url), { size: '270x480', seconds: 3, sound: true });
    const done = (await call('agent_run', { storyboard_id: film, action: 'status' })).value;
    assert.deepEqual([done.pending_scenes, done.run.status], [0, 'completed']);
    assert.equal((await call('film_status', { storyboard_id: film })).value.counts.with_video, 3);

    // The final film: priced in advance, charged once when confirmed at that price; the export followed to its end
    // names it.
    const exporting = { thread_id: thread, action: 'export_film', parameters: {}, op_id: 'export-1' };
    const price = (await call('storychat_production_action', exporting)).value;
    assert.deepEqual([price.confirm_required, price.estimated_credits], [true, SEED_ASSEMBLY_CREDITS]);
    const exported = (await call('storychat_production_action', { ...exporting, confirm: true, expected_cost: SEED_ASSEMBLY_CREDITS })).value;
    assert.equal(await finished(call, exported.turn_id), 'completed');
    const ledger = (await controlRequest(base, 'GET', '/__paid-actions')).ledger;
    assert.deepEqual(Object.values(ledger).map((entry) => [entry.action, entry.credits]),
      [['agent_run', 36], ['export_film', SEED_ASSEMBLY_CREDITS]]);
    assert.equal((await controlRequest(base, 'GET', '/__billing')).balance, balanceBefore - 36 - SEED_ASSEMBLY_CREDITS);
    // The film of its three clips in its portrait shape, with their sound, on this stand-in's own media route where a
    // client here plays it.
    const finalFilm = (await call('film_status', { storyboard_id: film })).value.final_video_url;
    assert.match(finalFilm, new RegExp(`^${base}/media/films/[0-9a-f]{64}\\.mp4$`));
    const made = await probedFilm(finalFilm);
    assert.deepEqual([made.size, made.sound], ['270x480', true]);
    assert.ok(Math.abs(made.seconds - 9) < 0.1, `${made.seconds} s`);
  });
});

test("a director's new film is drawn and shot in the shape its brief asks for", async () => {
  const shapes = [['16:9', '', '480x270'], ['9:16', '9x16/', '270x480'], ['1:1', '1x1/', '360x360']];
  for (const [format, folder, size] of shapes) {
    await controlRequest(base, 'POST', '/__reset', {});
    await controlRequest(base, 'POST', '/__seed', { mediaBase: base });
    await withClient(async (call) => {
      const { film, thread } = await makeFilm(call, { ...BRIEF, aspect_ratio: format });
      const sent = (await call('storychat_send_message', { thread_id: thread, content: BRIEF.topic, op_id: `${format}.message`, confirm: true })).value;
      assert.equal(await finished(call, sent.turn_id), 'completed');
      const [first] = (await call('read_scenes', { storyboard_id: film })).value.scenes;
      const frame = directedSceneMedia(film, first.uid, 'image').image_url;
      const clip = directedSceneMedia(film, first.uid, 'video').video_url;
      assert.deepEqual([frame, clip.split('?')[0]], [`${base}/media/seed/${folder}scene-1.png`, `${base}/media/seed/${folder}scene-4.mp4`], format);
      assert.equal((await probedFilm(clip)).size, size, format);
    });
  }
});

test('a delivered message is charged its admission once per op_id, names its op_id, and a changed price is refused', async () => {
  await withClient(async (call) => {
    const { thread } = await makeFilm(call, BRIEF);
    const balanceBefore = (await controlRequest(base, 'GET', '/__billing')).balance;
    const message = { thread_id: thread, content: 'Add a gull', op_id: 'gull-1.message' };
    const cost = (await call('storychat_send_message', message)).value.estimated_admission_credits;
    assert.equal(cost, 4);

    // Confirmed at another price: refused, nothing started or charged.
    const refused = await call('storychat_send_message', { ...message, confirm: true, expected_cost: cost + 1 });
    assert.equal(refused.isError, true);
    assert.equal(refused.value.error, 'PRICE_CHANGED');
    assert.deepEqual((await controlRequest(base, 'GET', '/__storychat-session')).messages, {});

    // At the price asked: one turn under the op_id, charged once however often it is sent.
    const sent = (await call('storychat_send_message', { ...message, confirm: true, expected_cost: cost })).value;
    assert.equal(sent.op_id, 'gull-1.message');
    const again = (await call('storychat_send_message', { ...message, confirm: true, expected_cost: cost })).value;
    assert.deepEqual([again.turn_id, again.op_id], [sent.turn_id, 'gull-1.message']);
    const { credits, charges, calls } = (await controlRequest(base, 'GET', '/__storychat-session')).messages['gull-1.message'];
    assert.deepEqual({ credits, charges, calls }, { credits: 4, charges: 1, calls: 2 });
    assert.equal((await controlRequest(base, 'GET', '/__billing')).balance, balanceBefore - 4);
  });
});
