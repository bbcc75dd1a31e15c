// The stand-in's production documents in pieces and their faults, and the brief scene list with its totals, in
// process on 127.0.0.1 through the SDK's client.
import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';

import { connectClient, controlRequest, startService, stopService } from './support.mjs';

const KEY = 'test-key-production-0123';
let running;

before(async () => {
  running = await startService({ key: KEY });
});

after(() => stopService(running));

beforeEach(async () => {
  await controlRequest(running.base, 'POST', '/__reset', {});
  await controlRequest(running.base, 'POST', '/__storyboard', {
    films: [{
      storyboard_id: 'f1',
      title: 'Harbour',
      aspect_ratio: '9:16',
      scenes: [
        { uid: 'a', scene_text: 'They meet at the quay.', image_prompt: 'A quay at dusk' },
        { uid: 'b', description: 'Wide shot of the sea.', dialogue: [{ speaker: 'Ana', text: 'Go.' }] },
      ],
    }],
  });
});

async function withClient(work) {
  const { client, transport } = await connectClient(`${running.base}/mcp`, KEY, 'production-test');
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

async function threadOf(client, film) {
  return (await call(client, 'storychat_ensure_thread', { storyboard_id: film, purpose: 'conversation' })).value.thread_id;
}

// Reads every page the way the program does and returns them.
async function pagesOf(client, thread, resource) {
  const pages = [];
  let offset = 0;
  let version;
  for (let count = 0; count < 700; count += 1) {
    const args = { thread_id: thread, resource, offset };
    if (version !== undefined) args.version = version;
    const page = await call(client, 'storychat_read_production', args);
    pages.push(page);
    if (page.isError || typeof page.value.next_offset !== 'number') break;
    version ??= page.value.version;
    offset = page.value.next_offset;
  }
  return pages;
}

test("a film's documents come in pieces of one version that join to its JSON", async () => {
  await controlRequest(running.base, 'POST', '/__production', { pageSize: 16 });
  await withClient(async (client) => {
    const thread = await threadOf(client, 'f1');
    const pages = await pagesOf(client, thread, 'project');
    assert.ok(pages.length > 3);
    assert.ok(pages.every((page) => !page.isError && page.value.version === '1'));
    const project = JSON.parse(pages.map((page) => page.value.content).join(''));
    assert.equal(project.storyboard_id, 'f1');
    assert.equal(project.aspect_ratio, '9:16');
    assert.deepEqual(project.counts, { scenes: 2, characters: 0 });
    assert.deepEqual(project.metadata, { style: '', scenario_model: '', ai_effort: 'low' });

    const settings = JSON.parse((await pagesOf(client, thread, 'project_settings')).map((page) => page.value.content).join(''));
    assert.equal(settings.metadata.ai_effort, 'low');
    assert.equal(JSON.parse((await pagesOf(client, thread, 'model_preference'))[0].value.content), '');

    const unknown = await call(client, 'storychat_read_production', { thread_id: 'nobody', resource: 'project', offset: 0 });
    assert.deepEqual([unknown.isError, unknown.value.error], [true, 'NOT_FOUND']);
  });
});

test('seeded documents replace the film and the faults break reads as asked', async () => {
  await controlRequest(running.base, 'POST', '/__production', {
    documents: { 'th-x': { project: { title: 'Seeded', padding: 'x'.repeat(40) } } },
    pageSize: 10,
    stateChanged: 1,
    changeVersionAfter: 4,
  });
  await withClient(async (client) => {
    // The second page of the first read is refused as the data changes; the read that starts over reads the new
    // version and sees it change again after its third page.
    const refused = await pagesOf(client, 'th-x', 'project');
    assert.deepEqual(refused.map((page) => page.isError), [false, true]);
    assert.equal(refused[1].value.error, 'STATE_CHANGED');
    const changed = await pagesOf(client, 'th-x', 'project');
    assert.deepEqual(changed.slice(0, 4).map((page) => page.value.version), ['2', '2', '2', '3']);

    for (const [form, expected] of [['text', '10'], ['fraction', 10.5], ['huge', 1e300], ['missing', undefined]]) {
      await controlRequest(running.base, 'POST', '/__production', { nextOffsetForm: form });
      const page = await call(client, 'storychat_read_production', { thread_id: 'th-x', resource: 'project', offset: 0 });
      assert.equal(page.value.next_offset, expected, form);
    }
    await controlRequest(running.base, 'POST', '/__production', { nextOffsetForm: 'decreasing' });
    const later = await call(client, 'storychat_read_production', { thread_id: 'th-x', resource: 'project', offset: 20 });
    assert.equal(later.value.next_offset, 19);

    await controlRequest(running.base, 'POST', '/__production', { nextOffsetForm: 'number', endless: true, pageSize: 1000 });
    const past = await call(client, 'storychat_read_production', { thread_id: 'th-x', resource: 'project', offset: 5000 });
    assert.deepEqual([past.value.content, past.value.next_offset], ['', 6000]);
  });
  const shown = await controlRequest(running.base, 'GET', '/__production');
  assert.ok(shown.requests.length > 6);
  const refused = await controlRequest(running.base, 'POST', '/__production', { nextOffsetForm: 'sideways' });
  assert.equal(refused.error, 'unknown nextOffsetForm');
});

test('an oversize document is over twelve million bytes of UTF-8', async () => {
  await controlRequest(running.base, 'POST', '/__production', { oversize: true, pageSize: 7000000 });
  await withClient(async (client) => {
    const thread = await threadOf(client, 'f1');
    const pages = await pagesOf(client, thread, 'project');
    const bytes = pages.reduce((sum, page) => sum + Buffer.byteLength(page.value.content, 'utf8'), 0);
    assert.ok(bytes > 12000000);
    assert.equal(JSON.parse(pages.map((page) => page.value.content).join('')).document.storyboard_id, 'f1');
  });
});

test('brief scenes carry previews and the total, the full form the texts', async () => {
  await withClient(async (client) => {
    const brief = await call(client, 'read_scenes', { storyboard_id: 'f1', detail: 'brief', limit: 60, offset: 0 });
    assert.equal(brief.value.total, 2);
    assert.deepEqual(brief.value.scenes, [
      { uid: 'a', prompt_preview: 'A quay at dusk', text_preview: 'They meet at the quay.' },
      { uid: 'b' },
    ]);
    const full = await call(client, 'read_scenes', { storyboard_id: 'f1', detail: 'full', scene: { uid: 'b' } });
    assert.equal(full.value.scene.description, 'Wide shot of the sea.');
    assert.deepEqual(full.value.scene.dialogue, [{ speaker: 'Ana', text: 'Go.' }]);
    const withPrompt = await call(client, 'read_scenes', { storyboard_id: 'f1', detail: 'full', scene: { uid: 'a' } });
    assert.equal(withPrompt.value.scene.prompt_preview, 'A quay at dusk');
    assert.equal(withPrompt.value.scene.image_prompt_partial, false);
  });
});

test('a gathering fault holds the first calls of a tool until all of them are under way', async () => {
  await controlRequest(running.base, 'POST', '/__storyboard', { faults: { read_scenes: { gather: 3 } } });
  await withClient(async (client) => {
    const args = { storyboard_id: 'f1', detail: 'brief', limit: 60, offset: 0 };
    const answered = [];
    const first = [0, 1].map((index) => call(client, 'read_scenes', args).then((result) => {
      answered.push(index);
      return result;
    }));
    const mostRunning = async () => (await controlRequest(running.base, 'GET', '/__storyboard')).mostRunning.read_scenes;
    for (let tries = 0; tries < 2000 && answered.length === 0 && (await mostRunning()) !== 2; tries += 1)
      await new Promise((resolve) => setTimeout(resolve, 5));
    assert.equal(await mostRunning(), 2);
    assert.deepEqual(answered, [], 'two of three are held');
    const all = await Promise.all([...first, call(client, 'read_scenes', args)]);
    assert.ok(all.every((result) => result.value.total === 2));
    assert.equal(await mostRunning(), 3);
    // Past the gathering a call goes on alone.
    assert.equal((await call(client, 'read_scenes', args)).value.total, 2);
  });
});

test('a scripted export moves on a step with each read of the settings and then names its final film', async () => {
  await controlRequest(running.base, 'POST', '/__production', { pageSize: 16 });
  await controlRequest(running.base, 'POST', '/__storyboard', {
    films: [{
      storyboard_id: 'f2',
      scenes: [{ uid: 'a' }, { uid: 'b' }],
      export_steps: [{ export_step: 'animating_images', export_current: 1, export_total: 2 }, { export_step: 'stitching' }],
      export_final_video_url: 'https://127.0.0.1:1/media/clip.mp4',
    }],
  });
  await withClient(async (client) => {
    const thread = await threadOf(client, 'f2');
    const metadata = async () => {
      const pages = await pagesOf(client, thread, 'project_settings');
      return JSON.parse(pages.map((page) => page.value.content).join('')).metadata;
    };
    const status = async () => (await call(client, 'film_status', { storyboard_id: 'f2' })).value;
    assert.equal((await status()).status, 'exporting');
    // Many pages, one step: the step moves with a read from the start, not with each page.
    const first = await metadata();
    assert.equal(first.export_step, 'animating_images');
    assert.equal(first.export_current, 1);
    assert.equal((await metadata()).export_step, 'stitching');
    assert.equal((await status()).final_video_url, undefined);
    const finished = await metadata();
    assert.equal(finished.export_step, undefined);
    const done = await status();
    assert.equal(done.status, 'exported');
    assert.equal(done.final_video_url, 'https://127.0.0.1:1/media/clip.mp4');
    // Finished stays finished.
    assert.equal((await metadata()).export_step, undefined);
  });
});
