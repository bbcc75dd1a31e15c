// The pictures and clips a stand-in with seeded media lists for its showcase places (trend previews, effect
// thumbnails, the directors' showcase cards): every one is on its own media route and that route serves it, since
// a client of the stand-in reaches no content host of the service.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { ownMediaURL } from '../src/routes/media.mjs';
import { SEED_FILM_ID } from '../src/seed.mjs';
import { callToolOnce, controlRequest, startService, stopService, withToolCalls } from './support.mjs';

const KEY = 'seeded-pictures-key';
// The fixtures the listings lean on, as media-fixtures.sh names them (any bytes will do here).
const FIXTURES = ['seed/scene-1.png', 'seed/scene-4.png', 'seed/scene-4.mp4', 'seed/still-1.png', 'seed/voice.mp3', 'photo.jpg',
  'clip.mp4', 'audio.mp3'];

let running;
let stateDir;

before(async () => {
  stateDir = fs.mkdtempSync(path.join(os.tmpdir(), 'seeded-pictures-'));
  for (const name of FIXTURES) {
    const file = path.join(stateDir, 'media', name);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, `fixture ${name}`);
  }
  let base;
  running = await startService({ key: KEY, stateDir, describe: () => ({ name: 'seeded', seedMediaBase: base }) });
  base = running.base;
});

after(async () => {
  await stopService(running);
  fs.rmSync(stateDir, { recursive: true, force: true });
});

// Every string member whose name ends in "url" anywhere in `value`.
function addresses(value, found = []) {
  if (Array.isArray(value)) value.forEach((entry) => addresses(entry, found));
  else if (value && typeof value === 'object') {
    for (const [name, member] of Object.entries(value)) {
      if (typeof member === 'string' && /url$/i.test(name)) found.push(member);
      else addresses(member, found);
    }
  }
  return found;
}

test('every showcase picture and clip a seeded stand-in lists is served by its own media route', async () => {
  const { base } = running;
  const listings = [
    ['list_trends', (value) => value.trends],
    ['list_effects', (value) => value.effects],
    ['list_agents', (value) => value.agents],
  ];
  for (const [tool, entries] of listings) {
    const { value } = await callToolOnce(base, KEY, tool, {});
    const urls = addresses(entries(value));
    assert.ok(urls.length > 0, tool);
    for (const url of urls) {
      assert.ok(url.startsWith(`${base}/media/`), `${tool}: ${url}`);
      const response = await fetch(url);
      assert.equal(response.status, 200, `${tool}: ${url}`);
      assert.ok((await response.arrayBuffer()).byteLength > 0, `${tool}: ${url}`);
    }
  }
});

test('the directors that bring no card of their own get one with an example that plays', async () => {
  const { base } = running;
  const { value } = await callToolOnce(base, KEY, 'list_agents', {});
  const mirel = value.agents.find((agent) => agent.id === 'agent-mirel');
  assert.equal(mirel.showcase.tagline, 'Short films people watch to the end');
  assert.deepEqual(mirel.showcase.examples.map((example) => example.video_url), [`${base}/media/seed/scene-4.mp4`]);
  assert.equal(mirel.showcase.portrait_url, `${base}/media/seed/still-1.png`);
  // The ad director keeps its length and shape for a new film.
  const noir = value.agents.find((agent) => agent.id === 'agent-noir');
  assert.deepEqual(noir.showcase.defaults, { target_duration: 15, aspect_ratio: '9:16' });
  // A card the service already sends (the directors offered by task) is left as it is.
  assert.deepEqual(value.available[0].showcase, { tagline: 'Ads that stop the scroll' });
});

test('without seeded media the directors come without cards of the stand-in', async () => {
  const plain = await startService({ key: KEY });
  try {
    const { value } = await callToolOnce(plain.base, KEY, 'list_agents', {});
    assert.ok(value.agents.every((agent) => agent.showcase === undefined));
  } finally {
    await stopService(plain);
  }
});

test('only content-host addresses move onto the own media route', () => {
  const base = 'http://127.0.0.1:9';
  const cases = [
    ['https://media.vemaris.com/seed/scene-4.mp4', `${base}/media/seed/scene-4.mp4`],
    ['https://cdn.vemaris.com/resized/320/effects/melt.jpg', `${base}/media/effects/melt.jpg`],
    ['https://storage.vemaris.com/vemaris/a.png', 'https://storage.vemaris.com/vemaris/a.png'],
    ['https://example.com/a.png', 'https://example.com/a.png'],
    ['http://media.vemaris.com/a.png', 'http://media.vemaris.com/a.png'],
    ['not a url', 'not a url'],
  ];
  for (const [url, expected] of cases) assert.equal(ownMediaURL(url, base), expected, url);
  assert.equal(ownMediaURL('https://media.vemaris.com/a.png', undefined), 'https://media.vemaris.com/a.png');
});

// Last: it seeds the stand-in's state.
test("a seeded film's voiced take and its narration track are served by the stand-in's own media route", async () => {
  const { base } = running;
  await controlRequest(base, 'POST', '/__seed', { mediaBase: base });
  await withToolCalls(`${base}/mcp`, KEY, 'narration-media', async (call) => {
    const thread = (await call('storychat_ensure_thread', { storyboard_id: SEED_FILM_ID })).value.thread_id;
    const finished = async (turn) => {
      for (let poll = 0; poll < 5; poll += 1) {
        if ((await call('storychat_turn_status', { turn_id: turn })).value.status === 'completed') return;
      }
      assert.fail('the narration turn did not complete');
    };
    const voice = { thread_id: thread, action: 'narration', parameters: { action: 'voice', scene_index: 0 }, op_id: 'voice-1' };
    const quote = (await call('storychat_production_action', voice)).value;
    assert.equal(quote.confirm_required, true);
    const started = await call('storychat_production_action', { ...voice, confirm: true, expected_cost: quote.estimated_credits });
    assert.equal(started.isError, false, started.text);
    await finished(started.value.turn_id);
    const track = { thread_id: thread, action: 'narration', parameters: { action: 'track' }, op_id: 'track-1' };
    await finished((await call('storychat_production_action', track)).value.turn_id);

    const film = (await controlRequest(base, 'GET', '/__storyboard')).films.find((each) => each.storyboard_id === SEED_FILM_ID);
    const take = film.scenes.find((scene, place) => (scene.pos ?? place) === 0).narration_url;
    assert.equal(take, `${base}/media/seed/voice.mp3`);
    assert.equal(film.narration.narration_track_url, `${base}/media/audio.mp3`);
    for (const url of [take, film.narration.narration_track_url]) {
      const response = await fetch(url);
      assert.equal(response.status, 200, url);
      assert.equal(response.headers.get('content-type'), 'audio/mpeg', url);
    }
  });
});
