// The stand-in's paid generation calls when their answer is lost: a confirmed call is carried out and charged,
// then its connection closes before any byte of the answer; sent again with the same op_id it is charged no more
// and answered with the same job. In process on 127.0.0.1.
import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';

import { connectClient, controlRequest, standInForTests } from './support.mjs';

const KEY = 'generation-test-key';
const stand = standInForTests(KEY);

beforeEach(() => stand.service.state.reset());

const confirmed = { text_prompt: 'a lighthouse', model: 'veo-3', confirm: true, expected_cost: 40, op_id: 'OP-LOST' };

test('a dropped answer is charged once, and the same op_id gets the same job without a second charge', async () => {
  await controlRequest(stand.base, 'POST', '/__scenario', { rawGenerationTools: true, generationPrice: 40, dropConfirmedReplies: 1 });
  const { client } = await connectClient(`${stand.base}/mcp`, KEY, 'generation-test');
  try {
    await assert.rejects(client.callTool({ name: 'generate_video', arguments: confirmed }));
    const log = await controlRequest(stand.base, 'GET', '/__log?path=/mcp');
    const dropped = log.entries.filter((entry) => entry.body.includes('OP-LOST'));
    assert.equal(dropped.length, 1);
    assert.equal(dropped[0].status, null, 'no status line went out');
    assert.equal(dropped[0].bytesSent, 0);
    assert.equal(dropped[0].closedEarly, true);
    let state = await controlRequest(stand.base, 'GET', '/__generation');
    assert.equal(state.totalCharges, 1);
    assert.equal(Object.keys(state.jobs).length, 1, 'the work was started');

    const again = await client.callTool({ name: 'generate_video', arguments: confirmed });
    const answer = JSON.parse(again.content[0].text);
    assert.deepEqual(Object.keys(state.jobs), [answer.job_id], 'the job the lost answer carried');
    state = await controlRequest(stand.base, 'GET', '/__generation');
    assert.equal(state.totalCharges, 1);
    assert.deepEqual(state.charges['OP-LOST'], { charges: 1, calls: 2, cost: 40 });
    const knobs = await controlRequest(stand.base, 'GET', '/__scenario');
    assert.equal(knobs.knobs.dropConfirmedReplies.value, 0, 'the knob counted down');
  } finally {
    await client.close();
  }
});

test('a call without confirm is never dropped', async () => {
  await controlRequest(stand.base, 'POST', '/__scenario', { rawGenerationTools: true, generationPrice: 40, dropConfirmedReplies: 1 });
  const { client } = await connectClient(`${stand.base}/mcp`, KEY, 'generation-test');
  try {
    const quote = await client.callTool({ name: 'generate_video', arguments: { text_prompt: 'a lighthouse', model: 'veo-3' } });
    assert.equal(JSON.parse(quote.content[0].text).expected_cost, 40);
    assert.equal((await controlRequest(stand.base, 'GET', '/__generation')).totalCharges, 0);
  } finally {
    await client.close();
  }
});

test('a refused confirmed call is answered with an error result and neither carried out nor charged', async () => {
  await controlRequest(stand.base, 'POST', '/__scenario', { rawGenerationTools: true, generationPrice: 40, refuseConfirmedCalls: 1 });
  const { client } = await connectClient(`${stand.base}/mcp`, KEY, 'generation-test');
  try {
    const refused = await client.callTool({ name: 'generate_video', arguments: confirmed });
    assert.equal(refused.isError, true);
    assert.equal(JSON.parse(refused.content[0].text).error, 'REQUEST_REFUSED');
    let state = await controlRequest(stand.base, 'GET', '/__generation');
    assert.equal(state.totalCharges, 0);
    assert.equal(Object.keys(state.jobs).length, 0, 'nothing was started');
    const again = await client.callTool({ name: 'generate_video', arguments: confirmed });
    assert.notEqual(again.isError, true, 'the knob counted down');
    state = await controlRequest(stand.base, 'GET', '/__generation');
    assert.equal(state.totalCharges, 1);
  } finally {
    await client.close();
  }
});

test('a cut request is never carried out nor charged; the same op_id sent afterwards is made and charged once', async () => {
  await controlRequest(stand.base, 'POST', '/__scenario', { rawGenerationTools: true, generationPrice: 40, cutConfirmedRequests: 1 });
  const { client } = await connectClient(`${stand.base}/mcp`, KEY, 'generation-test');
  try {
    await assert.rejects(client.callTool({ name: 'generate_video', arguments: confirmed }));
    const log = await controlRequest(stand.base, 'GET', '/__log?path=/mcp');
    const cut = log.entries.filter((entry) => entry.body.includes('OP-LOST'));
    assert.equal(cut.length, 1, 'the request is in the log as it came');
    assert.equal(cut[0].bytesSent, 0);
    let state = await controlRequest(stand.base, 'GET', '/__generation');
    assert.equal(state.totalCharges, 0);
    assert.equal(Object.keys(state.jobs).length, 0, 'nothing was started');
    const again = await client.callTool({ name: 'generate_video', arguments: confirmed });
    assert.notEqual(again.isError, true, 'the knob counted down');
    state = await controlRequest(stand.base, 'GET', '/__generation');
    assert.equal(state.totalCharges, 1);
    assert.deepEqual(state.charges['OP-LOST'].charges, 1);
  } finally {
    await client.close();
  }
});

test('a replaced answer is the work carried out and charged, answered otherwise; the same op_id then gets its job', async () => {
  await controlRequest(stand.base, 'POST', '/__scenario', {
    rawGenerationTools: true, generationPrice: 40, replaceConfirmedAnswerWith: { status: 'queued' },
  });
  const { client } = await connectClient(`${stand.base}/mcp`, KEY, 'generation-test');
  try {
    const replaced = await client.callTool({ name: 'generate_video', arguments: confirmed });
    assert.deepEqual(JSON.parse(replaced.content[0].text), { status: 'queued' });
    let state = await controlRequest(stand.base, 'GET', '/__generation');
    assert.equal(state.totalCharges, 1, 'carried out and charged');
    assert.equal(Object.keys(state.jobs).length, 1);
    const again = JSON.parse((await client.callTool({ name: 'generate_video', arguments: confirmed })).content[0].text);
    assert.deepEqual([again.job_id], Object.keys(state.jobs), 'the knob is spent: the work taken before');
    state = await controlRequest(stand.base, 'GET', '/__generation');
    assert.deepEqual(state.charges['OP-LOST'], { charges: 1, calls: 2, cost: 40 });
  } finally {
    await client.close();
  }
});

test('a misnamed answer names another op_id once; the op_id sent again is answered with its own job, charged once', async () => {
  await controlRequest(stand.base, 'POST', '/__scenario', { rawGenerationTools: true, generationPrice: 40, misnameConfirmedReplies: 1 });
  const { client } = await connectClient(`${stand.base}/mcp`, KEY, 'generation-test');
  try {
    const misnamed = JSON.parse((await client.callTool({ name: 'generate_video', arguments: confirmed })).content[0].text);
    assert.notEqual(misnamed.op_id, undefined);
    assert.notEqual(misnamed.op_id, 'OP-LOST');
    const again = JSON.parse((await client.callTool({ name: 'generate_video', arguments: confirmed })).content[0].text);
    assert.equal(again.op_id, undefined, 'the knob counted down');
    assert.equal(again.job_id, misnamed.job_id, 'the same work');
    const state = await controlRequest(stand.base, 'GET', '/__generation');
    assert.deepEqual(state.charges['OP-LOST'], { charges: 1, calls: 2, cost: 40 });
  } finally {
    await client.close();
  }
});

test('an op_id sent again while its first call still works gets that call’s job', async () => {
  await controlRequest(stand.base, 'POST', '/__scenario', { rawGenerationTools: true, generationPrice: 40, generationDelayMs: 300 });
  const { client } = await connectClient(`${stand.base}/mcp`, KEY, 'generation-test');
  try {
    const [first, second] = await Promise.all([
      client.callTool({ name: 'generate_video', arguments: confirmed }),
      client.callTool({ name: 'generate_video', arguments: confirmed }),
    ]);
    assert.equal(JSON.parse(first.content[0].text).job_id, JSON.parse(second.content[0].text).job_id);
    const state = await controlRequest(stand.base, 'GET', '/__generation');
    assert.equal(Object.keys(state.jobs).length, 1);
    assert.deepEqual(state.charges['OP-LOST'], { charges: 1, calls: 2, cost: 40 });
  } finally {
    await client.close();
  }
});

test('generate_music is listed in the schema the music form is tried with, generate_image with a resolution or reference rules and generate_video with shots only while asked, and generate_sound only while listed', async () => {
  const listed = async (knobs) => {
    stand.service.state.reset();
    await controlRequest(stand.base, 'POST', '/__scenario', { rawGenerationTools: true, ...knobs });
    const { client } = await connectClient(`${stand.base}/mcp`, KEY, 'generation-test');
    try {
      const { tools } = await client.listTools();
      return new Map(tools.map((tool) => [tool.name, tool]));
    } finally {
      await client.close();
    }
  };
  const standard = await listed({});
  assert.ok(standard.get('generate_music').inputSchema.properties.persona_id);
  assert.equal(standard.get('generate_music').inputSchema.properties.lyrics, undefined);
  assert.ok(standard.has('generate_sound'));
  assert.equal(standard.get('generate_image').inputSchema.properties.resolution, undefined);

  const sized = (await listed({ imageResolutionProperty: true, generateImageConfirm: false })).get('generate_image').inputSchema.properties;
  assert.deepEqual(sized.resolution.enum, ['1K', '2K', '4K']);
  assert.equal(sized.confirm, undefined, 'the other knob still takes the confirmation fields away');
  assert.ok(sized.prompt);
  assert.ok(sized.reference_image_urls);
  const unreferenced = (await listed({ imageReferencesListed: false })).get('generate_image').inputSchema.properties;
  assert.equal(unreferenced.reference_image_urls, undefined);
  assert.ok(unreferenced.prompt && unreferenced.confirm);
  const ruled = (await listed({ imageReferenceRules: true })).get('generate_image').inputSchema.properties;
  assert.deepEqual(ruled.model['x-model-inputs'], { 'flux-pro': { reference_image_urls: 1 }, 'seedream-4': { reference_image_urls: false } });
  assert.deepEqual(ruled.model.enum, ['flux-pro', 'imagen-4', 'seedream-4']);
  assert.ok(ruled.reference_image_urls);
  assert.equal(standard.get('generate_image').inputSchema.properties.model['x-model-inputs'], undefined);

  const shots = (await listed({ videoMultiShot: true, videoPromptName: 'prompt' })).get('generate_video').inputSchema;
  assert.ok(shots.properties.multi_prompt);
  assert.equal(shots.properties.model['x-model-inputs']['kling-2.6'].multi_prompt, 3);
  assert.equal(shots.properties.model['x-model-inputs']['kling-2.6'].kling_elements, 3, 'its other rules stay');
  assert.equal(shots.properties.model['x-model-inputs']['veo-3'].multi_prompt, undefined);
  assert.ok(shots.properties.prompt && shots.required.includes('prompt'));
  assert.equal(standard.get('generate_video').inputSchema.properties.multi_prompt, undefined);
  assert.equal(standard.get('generate_video').inputSchema.properties.model['x-model-inputs']['kling-2.6'].multi_prompt, undefined);

  const full = (await listed({ musicToolSchema: 'full' })).get('generate_music').inputSchema.properties;
  for (const name of ['lyrics', 'style', 'title', 'persona_id', 'instrumental', 'vocal_gender', 'weirdness_constraint', 'style_weight', 'negative_tags']) {
    assert.ok(full[name], name);
  }
  assert.deepEqual(full.vocal_gender['x-enum-labels'], { m: 'Male voice', f: 'Female voice' });

  const plain = await listed({ musicToolSchema: 'plain', soundToolListed: false });
  const properties = plain.get('generate_music').inputSchema.properties;
  assert.equal(properties.lyrics, undefined);
  assert.equal(properties.style, undefined);
  assert.equal(properties.persona_id, undefined);
  assert.ok(properties.prompt);
  assert.equal(plain.has('generate_sound'), false);
});

test('a quote can fail or wait, and neither charges; a confirmed call is not held up', async () => {
  await controlRequest(stand.base, 'POST', '/__scenario', {
    rawGenerationTools: true, generationPrice: 40, generationQuoteFails: true, generationQuoteDelayMs: 200,
  });
  const { client } = await connectClient(`${stand.base}/mcp`, KEY, 'generation-test');
  try {
    const asking = { text_prompt: 'a lighthouse', model: 'veo-3' };
    const started = Date.now();
    const failed = await client.callTool({ name: 'generate_video', arguments: asking });
    assert.ok(Date.now() - started >= 180, 'the quote waited');
    assert.equal(failed.isError, true);
    await controlRequest(stand.base, 'POST', '/__scenario', { generationQuoteFails: false });
    const quote = await client.callTool({ name: 'generate_video', arguments: asking });
    assert.equal(JSON.parse(quote.content[0].text).expected_cost, 40);
    assert.equal((await controlRequest(stand.base, 'GET', '/__generation')).totalCharges, 0);
    const run = await client.callTool({ name: 'generate_video', arguments: confirmed });
    assert.ok(JSON.parse(run.content[0].text).job_id);
    assert.equal((await controlRequest(stand.base, 'GET', '/__generation')).totalCharges, 1);
  } finally {
    await client.close();
  }
});
