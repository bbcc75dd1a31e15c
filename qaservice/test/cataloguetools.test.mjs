// The stand-in's catalogue tools: a quote without a charge, one charge per op_id, a ticket polled to its result
// through a transient failure, a free tool's text, missing prices, and the trend job; in process on 127.0.0.1.
import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';

import { connectClient, controlRequest, standInForTests } from './support.mjs';

const KEY = 'catalogue-test-key';
const stand = standInForTests(KEY);

beforeEach(() => stand.service.state.reset());

async function withClient(body) {
  const { client } = await connectClient(`${stand.base}/mcp`, KEY, 'catalogue-test');
  try {
    await body(async (name, args) => {
      const result = await client.callTool({ name, arguments: args });
      return { isError: result.isError === true, text: result.content[0].text,
        value: result.isError ? undefined : JSON.parse(result.content[0].text) };
    });
  } finally {
    await client.close();
  }
}

test('a paid tool is quoted without a charge, charged once per op_id and polled to its result', async () => {
  await withClient(async (call) => {
    const before = (await controlRequest(stand.base, 'GET', '/__catalogue')).balance;
    const quote = await call('run_tool', { tool: 'image_upscale', params: {} });
    assert.equal(quote.value.cost_credits, 4);
    assert.equal(quote.value.confirm_required, true);
    const args = { tool: 'image_upscale', params: {}, confirm: true, expected_cost: 4, op_id: quote.value.op_id };
    const run = await call('run_tool', args);
    assert.equal(run.value.ready, false);
    assert.deepEqual((await call('run_tool', args)).value, run.value);
    const shown = await controlRequest(stand.base, 'GET', '/__catalogue');
    assert.deepEqual(Object.keys(shown.charges), [quote.value.op_id]);
    assert.equal(shown.balance, before - 4);

    await controlRequest(stand.base, 'POST', '/__catalogue', { transientFailureOnce: true, runningPolls: 1 });
    assert.equal((await call('tool_result', { run_id: run.value.run_id })).isError, true);
    assert.equal((await call('tool_result', { run_id: run.value.run_id })).value.ready, false);
    assert.deepEqual((await call('tool_result', { run_id: run.value.run_id })).value,
      { ready: true, url: 'https://media.vemaris.com/image.png', kind: 'image' });
  });
});

test('a changed price, a free tool, a missing price and a trend job', async () => {
  await withClient(async (call) => {
    assert.equal((await call('run_tool', { tool: 'image_upscale', confirm: true, expected_cost: 3, op_id: 'x' })).isError, true);
    const free = await call('run_tool', { tool: 'background_remove', params: {}, op_id: 'free-1' });
    assert.equal(free.value.run_id !== undefined || free.value.ready === true, true);
    await controlRequest(stand.base, 'POST', '/__catalogue', { noPrice: true });
    assert.equal((await call('run_effect', { slug: 'melt', params: {} })).value.cost_credits, undefined);
    await controlRequest(stand.base, 'POST', '/__catalogue', { noPrice: false, runningPolls: 0 });
    const job = await call('run_trend', { slug: 'dance', photo_urls: ['https://media.vemaris.com/me.png'], resolution: '480p',
      confirm: true, expected_cost: 20, rights_confirmed: true, op_id: 'trend-1' });
    assert.equal(job.value.job_id, 'job-1');
    const dearer = await call('run_trend', { slug: 'dance', photo_urls: ['https://media.vemaris.com/me.png'], resolution: '480p',
      confirm: true, expected_cost: 12, rights_confirmed: true, op_id: 'trend-0' });
    assert.equal(dearer.isError, true, 'a start at another price than the quality\'s starts nothing');
    assert.equal((await controlRequest(stand.base, 'GET', '/__catalogue')).charges['trend-0'], undefined);
    assert.equal((await call('video_result', { job_id: 'job-1' })).value.media_id, 'media-job-1');
    assert.equal((await controlRequest(stand.base, 'POST', '/__catalogue', { runningPolls: -1 })).error, 'runningPolls must be a whole number');
  });
});

test('a free tool given a paid tariff is listed so, quoted, and charged once per op_id', async () => {
  await withClient(async (call) => {
    await controlRequest(stand.base, 'POST', '/__catalogue',
      { tariffs: { text_to_speech: { kind: 'fixed', credits: 6 } }, prices: { text_to_speech: 6 } });
    const listed = (await call('list_tools', {})).value.tools.find((tool) => tool.id === 'text_to_speech');
    assert.deepEqual(listed.price, { kind: 'fixed', credits: 6 });
    const quote = (await call('run_tool', { tool: 'text_to_speech', params: { text: 'Hello' } })).value;
    assert.equal(quote.confirm_required, true);
    assert.equal(quote.cost_credits, 6);
    const args = { tool: 'text_to_speech', params: { text: 'Hello' }, confirm: true, expected_cost: 6, op_id: quote.op_id };
    await call('run_tool', args);
    await call('run_tool', args);
    assert.deepEqual((await controlRequest(stand.base, 'GET', '/__catalogue')).charges,
      { [quote.op_id]: { tool: 'text_to_speech', credits: 6 } });
    assert.equal((await controlRequest(stand.base, 'POST', '/__catalogue', { tariffs: { text_to_speech: 6 } })).error,
      'tariffs must map tool ids to tariffs');
  });
  stand.service.state.reset();
  await withClient(async (call) => {
    const free = (await call('list_tools', {})).value.tools.find((tool) => tool.id === 'text_to_speech');
    assert.deepEqual(free.price, { kind: 'free' }, 'back to the catalogue\'s tariff on reset');
  });
});

test('a trend job through a lost poll, or to a failure', async () => {
  await withClient(async (call) => {
    await controlRequest(stand.base, 'POST', '/__catalogue', { runningPolls: 1, transientFailureOnce: true });
    const start = { slug: 'hug', photo_urls: ['https://media.vemaris.com/a.png', 'https://media.vemaris.com/b.png'],
      resolution: '720p', confirm: true, expected_cost: 40, rights_confirmed: true, op_id: 'trend-2' };
    const job = (await call('run_trend', start)).value.job_id;
    assert.equal((await call('video_result', { job_id: job })).isError, true);
    assert.equal((await call('video_result', { job_id: job })).value.status, 'running');
    assert.equal((await call('video_result', { job_id: job })).value.media_id, `media-${job}`);
    assert.equal((await controlRequest(stand.base, 'GET', '/__catalogue')).charges['trend-2'].credits, 40);

    await controlRequest(stand.base, 'POST', '/__catalogue', { runningPolls: 0, trendFailure: 'The faces could not be found.' });
    const failing = (await call('run_trend', { ...start, op_id: 'trend-3' })).value.job_id;
    assert.deepEqual((await call('video_result', { job_id: failing })).value,
      { status: 'failed', detail: 'The faces could not be found.' });
    assert.equal((await controlRequest(stand.base, 'POST', '/__catalogue', { trendFailure: 3 })).error,
      'trendFailure must be a text or null');
  });
});

test('without op_id in the run tools: no op_id listed or quoted, and every confirmed run is new work', async () => {
  await controlRequest(stand.base, 'POST', '/__catalogue', { opIDInSchema: false, quoteOpID: false });
  const { client } = await connectClient(`${stand.base}/mcp`, KEY, 'catalogue-test');
  try {
    const { tools } = await client.listTools();
    for (const name of ['run_tool', 'run_effect', 'run_trend']) {
      assert.equal(tools.find((tool) => tool.name === name).inputSchema.properties.op_id, undefined, name);
    }
    const run = async (args) => JSON.parse((await client.callTool({ name: 'run_tool', arguments: args })).content[0].text);
    const quote = await run({ tool: 'image_upscale', params: {} });
    assert.equal(quote.op_id, undefined);
    const confirmed = { tool: 'image_upscale', params: {}, confirm: true, expected_cost: quote.cost_credits };
    await run(confirmed);
    await run(confirmed);
    assert.equal(Object.keys((await controlRequest(stand.base, 'GET', '/__catalogue')).charges).length, 2);
  } finally {
    await client.close();
  }
});
