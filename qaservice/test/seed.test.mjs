// The seeded account, read back through the tools the program calls and the media route, in process on 127.0.0.1.
// Without the seed the same tools answer empty lists.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import { after, before, beforeEach, describe, test } from 'node:test';

import { createApp } from '../src/app.mjs';
import {
  SEED_DIRECTOR_ID, SEED_FILM_ID, SEED_STORYBOARD_ID, SEED_STORYBOARD_RENDER_POLLS, SEED_THREAD_ID, SEED_UNSUPPORTED_ID,
} from '../src/seed.mjs';
import { madeMediaURL } from '../src/tools/storyboard.mjs';
import { HANG_GUARD_MS, callToolOnce, connectClient, controlRequest, fixturesState, stopService } from './support.mjs';

const KEY = 'seed-test-key';
let running;
let base;
let session;

async function call(name, args = {}) {
  const result = await session.client.callTool({ name, arguments: args });
  assert.notEqual(result.isError, true, `${name}: ${result.content?.[0]?.text}`);
  return JSON.parse(result.content[0].text);
}

async function fetchMedia(url) {
  const response = await fetch(url, { signal: AbortSignal.timeout(HANG_GUARD_MS) });
  return { status: response.status, type: response.headers.get('content-type'), body: Buffer.from(await response.arrayBuffer()) };
}

const PNG = Buffer.from([0x89, 0x50, 0x4e, 0x47]);

before(async () => {
  const stateDir = fixturesState('qaservice-seed-');
  const service = createApp({ key: KEY, describe: () => ({ name: 'seed-test' }), stateDir });
  const server = http.createServer(service.app);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  running = { service, server, stateDir };
  base = `http://127.0.0.1:${server.address().port}`;
});

after(async () => {
  await stopService(running);
  fs.rmSync(running.stateDir, { recursive: true, force: true });
});

beforeEach(async () => {
  await controlRequest(base, 'POST', '/__reset', {});
});

async function withSession(work) {
  session = await connectClient(`${base}/mcp`, KEY, 'seed-test');
  try {
    await work();
  } finally {
    await session.transport.terminateSession().catch(() => {});
    await session.client.close();
  }
}

describe('seed', () => {
  test('an unseeded stand-in has no films, threads or library', async () => {
    await withSession(async () => {
      assert.deepEqual((await call('list_films')).films, []);
      assert.deepEqual((await call('storychat_list_threads')).threads, []);
      const library = await call('list_generations');
      assert.deepEqual([library.items, library.total_count, library.has_more], [[], 0, false]);
    });
    assert.deepEqual(await controlRequest(base, 'GET', '/__seed'), { seeded: false });
  });

  test('the seeded film, thread, director and library read back through the tools, with their media', async () => {
    const counts = await controlRequest(base, 'POST', '/__seed', {});
    assert.deepEqual(counts, { ok: true, films: 6, scenes: 4, threads: 4, messages: 4, directors: 1, library: 8, worlds: 3 });

    await withSession(async () => {
      const { films } = await call('list_films');
      assert.deepEqual(films.map((film) => [film.storyboard_id, film.scenes_count]), [
        [SEED_FILM_ID, 4], ['6789a1c0f1e2d3c4b5a69789', 3], ['6789a1c0f1e2d3c4b5a6978a', 4], ['6789a1c0f1e2d3c4b5a6978b', 2],
        [SEED_STORYBOARD_ID, 6], [SEED_UNSUPPORTED_ID, 1],
      ]);

      // Pictures on every scene, one clip, all on this stand-in's media route.
      const { scenes } = await call('read_scenes', { storyboard_id: SEED_FILM_ID });
      assert.equal(scenes.length, 4);
      const pictures = scenes.map((scene) => scene.image_url);
      const clips = scenes.filter((scene) => scene.video_url).map((scene) => scene.video_url);
      assert.equal(clips.length, 1);
      for (const url of [...pictures, ...clips]) assert.ok(url.startsWith(`${base}/media/seed/`), url);
      for (const url of pictures) {
        const picture = await fetchMedia(url);
        assert.deepEqual([picture.status, picture.type], [200, 'image/png'], url);
        assert.deepEqual(picture.body.subarray(0, 4), PNG, url);
      }
      const clip = await fetchMedia(clips[0]);
      assert.deepEqual([clip.status, clip.type], [200, 'video/mp4']);
      assert.equal(clip.body.subarray(4, 8).toString('latin1'), 'ftyp');

      // Six styles, each with a picture on the media route, the last with a clip as well.
      const { styles } = await call('list_styles');
      assert.equal(styles.length, 6);
      for (const style of styles) assert.ok(style.thumbnail_url.startsWith(`${base}/media/seed/`), style.name);
      assert.deepEqual(styles.filter((style) => style.video_url).map((style) => style.slug), ['documentary']);

      // The seeded film leads the films list; the others follow with their titles (one accented), counts and dates:
      // two changed this week, one two months ago.
      const { threads } = await call('storychat_list_threads');
      assert.deepEqual(threads.map((thread) => [thread.thread_id, thread.title, thread.scenes_count, thread.with_video]), [
        [SEED_THREAD_ID, 'The Lighthouse Keeper', 4, 1],
        ['th-seed-marseille', '\u00c9t\u00e9 \u00e0 Marseille', 3, 3],
        ['th-seed-ferry', 'Night Ferry', 4, 1],
        ['th-seed-orchard', 'The Orchard in Winter', 2, 0],
      ]);
      assert.equal(threads[0].storyboard_id, SEED_FILM_ID);
      const age = (thread) => (Date.now() - Date.parse(thread.updated_at)) / 86400000;
      assert.deepEqual(threads.slice(1).map((thread) => Math.round(age(thread))), [1, 3, 60]);
      const { messages } = await call('storychat_read_thread', { thread_id: SEED_THREAD_ID });
      assert.deepEqual(messages.map((message) => message.role), ['user', 'assistant', 'user', 'assistant']);
      // The orchard's long conversation, 20 messages a page back to its start; a long answer read piece by piece.
      const orchard = [];
      let before;
      for (let page = 0; page < 10; page += 1) {
        const answer = await call('storychat_read_thread', { thread_id: 'th-seed-orchard', ...(before ? { before_id: before } : {}) });
        orchard.unshift(...answer.messages);
        before = answer.before_id;
        if (!before) break;
      }
      assert.equal(orchard.length, 120);
      assert.equal(new Set(orchard.map((message) => message.id)).size, 120);
      assert.match(orchard[119].content, /\[choices: Cold dawn \| Warm dusk\]/);
      const long = orchard[59];
      assert.equal(long.pieces, undefined);
      let text = long.content;
      let offset = long.next_offset;
      let reads = 0;
      while (offset !== undefined) {
        const piece = await call('storychat_read_message', { thread_id: 'th-seed-orchard', message_id: long.id, offset });
        assert.equal(piece.id, long.id);
        text += piece.content;
        offset = piece.next_offset;
        reads += 1;
      }
      assert.equal(reads, 2);
      assert.match(text, /^Answer 60: .*whole valley opens up below\.$/);
      // The seeded film's long director context, compacted by the free action: folded and kept, short afterwards.
      const heavy = await call('storychat_read_thread', { thread_id: SEED_THREAD_ID });
      assert.deepEqual([heavy.context_tokens, heavy.context_heavy], [48200, true]);
      const { turn_id } = await call('storychat_production_action', { thread_id: SEED_THREAD_ID, action: 'compact_context', parameters: {}, op_id: 'op-compact-1' });
      let status;
      for (let poll = 0; poll < 10 && status !== 'completed'; poll += 1)
        ({ status } = await call('storychat_turn_status', { turn_id }));
      assert.equal(status, 'completed');
      let resultText = '';
      for (let offset = 0; offset !== undefined;) {
        const page = await call('storychat_action_result', { turn_id, offset });
        resultText += page.content;
        offset = page.next_offset;
      }
      const compacted = JSON.parse(resultText);
      assert.deepEqual([compacted.folded, compacted.kept], [2, 2]);
      const light = await call('storychat_read_thread', { thread_id: SEED_THREAD_ID });
      assert.deepEqual([light.context_tokens, light.context_heavy], [2400, false]);
      // The film's conversation thread is the seeded one.
      const ensured = await call('storychat_ensure_thread', { storyboard_id: SEED_FILM_ID, purpose: 'conversation' });
      assert.equal(ensured.thread_id, SEED_THREAD_ID);

      const { agents } = await call('list_agents');
      assert.equal(agents[0].id, SEED_DIRECTOR_ID);
      assert.equal((await call('read_agent', { agent_id: SEED_DIRECTOR_ID })).rules.length, 2);
      assert.equal((await call('read_agent_complexity', { storyboard_id: SEED_FILM_ID })).agent_id, SEED_DIRECTOR_ID);

      // Eight pieces of work: pictures, a clip, a music track, a voice take and the two variants of a song by the
      // music service's engine, each served by the media route.
      const library = await call('list_generations');
      assert.deepEqual(library.items.map((item) => item.kind).sort(), ['image', 'image', 'image', 'music', 'music', 'music', 'video', 'voice']);
      assert.deepEqual([library.total_count, library.has_more], [8, false]);
      const songs = library.items.filter((item) => item.model === 'kie-music-v4_5');
      assert.deepEqual(songs.map((song) => [song.id, song.provider, song.title]), [
        ['gen-seed-8', 'kie', 'Harbour Lights'],
        ['gen-seed-7', 'kie', 'Harbour Lights'],
      ]);
      for (const item of library.items) assert.equal((await fetchMedia(item.url)).status, 200, item.url);
      const firstPage = await call('list_generations', { limit: 4 });
      const secondPage = await call('list_generations', { cursor: firstPage.next_cursor });
      assert.deepEqual([firstPage.items.length, secondPage.items.length, secondPage.has_more], [4, 4, false]);
      assert.deepEqual((await call('list_generations', { kind: 'voice' })).items.map((item) => item.id), ['gen-seed-6']);
    });
  });

  test('the seeded storyboard has no thread, a cast of three, a board with slots and a clip that is ready after a few polls', async () => {
    await controlRequest(base, 'POST', '/__seed', {});
    await withSession(async () => {
      const { threads } = await call('storychat_list_threads');
      assert.ok(threads.every((thread) => thread.storyboard_id !== SEED_STORYBOARD_ID));
      const { films } = await call('list_films');
      assert.equal(films.find((film) => film.storyboard_id === SEED_STORYBOARD_ID).title, 'Rainy Street');

      const { scenes } = await call('read_scenes', { storyboard_id: SEED_STORYBOARD_ID });
      assert.deepEqual(scenes.map((scene) => [scene.image_status, scene.video_status]), [
        ['ready', 'ready'], ['ready', 'running'], ['ready', 'pending'], ['failed', 'pending'], ['pending', 'pending'], ['pending', 'pending'],
      ]);
      const { characters } = await call('read_characters', { storyboard_id: SEED_STORYBOARD_ID });
      assert.deepEqual(characters.map((character) => character.name), ['Mara', 'Theo', 'Pepper']);
      const board = await call('read_reference_board', { storyboard_id: SEED_STORYBOARD_ID });
      assert.deepEqual([board.cards.length, board.slots.length], [2, 2]);

      // The clip under way stays running until its last poll, then is ready with its clip.
      const statusOf = async () => (await call('generation_status', { storyboard_id: SEED_STORYBOARD_ID })).scenes[1].video_status;
      for (let poll = 1; poll < SEED_STORYBOARD_RENDER_POLLS; poll += 1) assert.equal(await statusOf(), 'running');
      assert.equal(await statusOf(), 'ready');
      assert.equal(await statusOf(), 'ready');
      const after = (await call('read_scenes', { storyboard_id: SEED_STORYBOARD_ID })).scenes[1];
      assert.ok(after.video_url.endsWith('/media/seed/scene-4.mp4'), after.video_url);
    });
  });

  test('the seeded music clip is listed without its mode, refuses its scenes as an unsupported mode and has a page on the site', async () => {
    await controlRequest(base, 'POST', '/__seed', {});
    await withSession(async () => {
      const { films } = await call('list_films');
      const song = films.find((film) => film.storyboard_id === SEED_UNSUPPORTED_ID);
      assert.deepEqual([song.title, song.output_mode, song.status], ['Harbour Song', undefined, 'in_review']);
      const refused = await session.client.callTool({ name: 'read_scenes', arguments: { storyboard_id: SEED_UNSUPPORTED_ID } });
      assert.equal(refused.isError, true);
      assert.deepEqual(JSON.parse(refused.content[0].text), {
        error: 'UNSUPPORTED_MODE', detail: 'This film cannot be opened here (output_mode=music_clip).',
      });
    });
    const page = await fetch(`${base}/storyboards/${SEED_UNSUPPORTED_ID}`);
    assert.deepEqual([page.status, page.headers.get('content-type').split(';')[0]], [200, 'text/html']);
    assert.match(await page.text(), /<h1>Harbour Song<\/h1>/);
    assert.equal((await fetch(`${base}/storyboards/no-such-film`)).status, 404);
  });

  test('the seeded picture tool names its price in both forms without charging', async () => {
    await controlRequest(base, 'POST', '/__seed', {});
    await withSession(async () => {
      const quote = await call('generate_image', { prompt: 'A baker at dawn', model: 'flux-pro', aspect_ratio: '4:5', confirm: false });
      assert.deepEqual([quote.confirm_required, quote.cost_credits, quote.expected_cost], [true, 8, 8]);
      assert.equal(typeof quote.op_id, 'string');
      assert.equal((await controlRequest(base, 'GET', '/__generation')).totalCharges, 0);
    });
  });

  test('the seeded picture tool charges the price it quoted, once per op id, from the balance the account reads', async () => {
    await controlRequest(base, 'POST', '/__seed', {});
    await withSession(async () => {
      const balance = (await call('account_profile')).credits.balance;
      const quote = await call('generate_image', { prompt: 'A baker at dawn', model: 'flux-pro', confirm: false });
      const confirmed = { prompt: 'A baker at dawn', model: 'flux-pro', confirm: true, expected_cost: quote.cost_credits, op_id: quote.op_id };
      const first = await call('generate_image', confirmed);
      assert.deepEqual(await call('generate_image', confirmed), first, 'the same op id is the same work');
      assert.equal((await call('account_profile')).credits.balance, balance - 8);
      assert.equal((await controlRequest(base, 'GET', '/__generation')).totalCharges, 1);
      // A second picture is a second charge.
      await call('generate_image', { ...confirmed, op_id: 'another-picture' });
      assert.equal((await call('account_profile')).credits.balance, balance - 16);
    });
  });

  test("the seeded film's director run is priced with its director's ceiling and the price's share of the balance", async () => {
    await controlRequest(base, 'POST', '/__seed', {});
    await withSession(async () => {
      await controlRequest(base, 'POST', '/__billing', { balance: 480 });
      const quote = await call('agent_run', { storyboard_id: SEED_FILM_ID, action: 'start' });
      assert.deepEqual([quote.quote_total_credits, quote.ceiling_credits, quote.share_of_balance_pct], [120, 300, 25]);
      await controlRequest(base, 'POST', '/__billing', { balance: 0 });
      assert.equal((await call('agent_run', { storyboard_id: SEED_FILM_ID, action: 'start' })).share_of_balance_pct, undefined);
    });
  });

  test("once seeded, the pieces the stand-in makes are served from its own media route", async () => {
    await controlRequest(base, 'POST', '/__seed', { mediaBase: base });
    const made = [
      ['https://media.vemaris.com/clip.mp4', `${base}/media/clip.mp4`, 'video/mp4'],
      ['https://media.vemaris.com/music/job-1/variant-1.mp3', `${base}/media/music/job-1/variant-1.mp3`, 'audio/mpeg'],
      ['https://media.vemaris.com/references/101-2.png', `${base}/media/references/101-2.png`, 'image/png'],
      ['https://media.vemaris.com/generated/job-9.mp4', `${base}/media/generated/job-9.mp4`, 'video/mp4'],
    ];
    for (const [service, own, type] of made) {
      assert.equal(madeMediaURL(service), own);
      const served = await fetchMedia(own);
      assert.deepEqual([served.status, served.type], [200, type], own);
      assert.ok(served.body.length > 0);
    }
    assert.equal((await fetchMedia(`${base}/media/music/job-1/missing.wav`)).status, 404);
    await controlRequest(base, 'POST', '/__reset', {});
    assert.equal(madeMediaURL('https://media.vemaris.com/clip.mp4'), 'https://media.vemaris.com/clip.mp4');
  });

  test('without a given media base the links name the listener the stand-in was started to seed on', async () => {
    const listener = 'http://127.0.0.1:8931';
    const service = createApp({ key: KEY, describe: () => ({ name: 'seed-test', seedMediaBase: listener }), stateDir: running.stateDir });
    const server = http.createServer(service.app);
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const otherBase = `http://127.0.0.1:${server.address().port}`;
    try {
      await controlRequest(otherBase, 'POST', '/__seed', {});
      const films = await callToolOnce(otherBase, KEY, 'read_scenes', { storyboard_id: SEED_FILM_ID });
      assert.ok(films.value.scenes.every((scene) => scene.image_url.startsWith(`${listener}/media/seed/`)));
    } finally {
      await stopService({ service, server });
    }
  });

  test('a reset empties the seeded account again; a given media base names the links', async () => {
    const refused = await fetch(`${base}/__seed`, { method: 'POST', body: JSON.stringify({ mediaBase: 'file:///etc' }), signal: AbortSignal.timeout(HANG_GUARD_MS) });
    assert.equal(refused.status, 400);
    assert.deepEqual(await controlRequest(base, 'GET', '/__seed'), { seeded: false });

    await controlRequest(base, 'POST', '/__seed', { mediaBase: 'https://127.0.0.1:4443' });
    await withSession(async () => {
      const { scenes } = await call('read_scenes', { storyboard_id: SEED_FILM_ID });
      assert.ok(scenes.every((scene) => scene.image_url.startsWith('https://127.0.0.1:4443/media/seed/')));
    });
    await controlRequest(base, 'POST', '/__reset', {});
    assert.deepEqual(await controlRequest(base, 'GET', '/__seed'), { seeded: false });
    await withSession(async () => {
      assert.deepEqual((await call('list_films')).films, []);
      assert.deepEqual((await call('list_generations')).items, []);
      assert.notEqual((await call('list_agents')).agents[0].id, SEED_DIRECTOR_ID);
    });
  });
});
