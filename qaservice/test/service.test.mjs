// The stand-in's own checks, in process on 127.0.0.1 with free ports, through the SDK's real client.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';

import { LOG_CAPACITY } from '../src/state.mjs';
import { GENERATION_TOOLS } from '../src/tools/generation.mjs';
import { HANG_GUARD_MS, connectClient, startService, stopService } from './support.mjs';

const KEY = 'test-key-0123456789';
let server;
let base;
let service;

before(async () => {
  ({ service, server, base } = await startService({ key: KEY }));
});

after(() => stopService({ service, server }));

beforeEach(async () => {
  await post('/__reset', {});
});

async function post(path, body, headers = {}) {
  const response = await fetch(base + path, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', ...headers },
    body: typeof body === 'string' ? body : JSON.stringify(body),
    signal: AbortSignal.timeout(HANG_GUARD_MS),
  });
  const text = await response.text();
  return { status: response.status, headers: response.headers, text };
}

async function log(query = '') {
  const response = await fetch(`${base}/__log${query}`, { signal: AbortSignal.timeout(HANG_GUARD_MS) });
  return (await response.json()).entries;
}

function header(entry, name) {
  const found = entry.headers.find(([key]) => key.toLowerCase() === name.toLowerCase());
  return found ? found[1] : undefined;
}

function connect(key = KEY) {
  return connectClient(`${base}/mcp`, key, 'qaservice-test');
}

const initialize = {
  jsonrpc: '2.0',
  id: 1,
  method: 'initialize',
  params: { protocolVersion: '2025-06-18', capabilities: {}, clientInfo: { name: 'raw', version: '1' } },
};
const mcpHeaders = { Accept: 'application/json, text/event-stream', Authorization: `Bearer ${KEY}` };

describe('MCP endpoint', () => {
  for (const jsonResponse of [false, true]) {
    test(`handshake, tools/list and echo with ${jsonResponse ? 'plain JSON' : 'event-stream'} replies`, async () => {
      await post('/__scenario', { jsonResponse });
      const { client, transport } = await connect();
      try {
        assert.ok(transport.sessionId, 'the server gave a session id');
        const { tools } = await client.listTools();
        assert.ok(tools.some((tool) => tool.name === 'echo'));
        const result = await client.callTool({ name: 'echo', arguments: { text: 'hello ☃' } });
        assert.deepEqual(result.content, [{ type: 'text', text: 'hello ☃' }]);
      } finally {
        await transport.terminateSession();
        await client.close();
      }
      const replyTypes = (await log('?path=/mcp')).filter((entry) => entry.method === 'POST').map((entry) => entry.status);
      assert.ok(replyTypes.every((status) => status === 200 || status === 202), `statuses ${replyTypes}`);
    });
  }

  test('generation tools are listed with their raw schemas after the registered tools and answer jobs', async () => {
    await post('/__scenario', { rawGenerationTools: true });
    const { client, transport } = await connect();
    try {
      const { tools } = await client.listTools();
      const names = tools.map((tool) => tool.name);
      assert.ok(names.indexOf('echo') < names.indexOf('generate_image'));
      for (const raw of GENERATION_TOOLS) {
        assert.deepEqual(tools.find((tool) => tool.name === raw.name).inputSchema, raw.inputSchema, raw.name);
      }
      const echoed = await client.callTool({ name: 'echo', arguments: { text: 'still here' } });
      assert.deepEqual(echoed.content, [{ type: 'text', text: 'still here' }]);

      const started = await client.callTool({ name: 'generate_video', arguments: { text_prompt: 'a chase', model: 'veo-3' } });
      assert.equal(started.isError, undefined);
      const job = JSON.parse(started.content[0].text);
      assert.equal(job.status, 'queued');
      const status = await client.callTool({ name: 'get_generation_status', arguments: { job_id: job.job_id } });
      assert.equal(JSON.parse(status.content[0].text).status, 'completed');

      const missing = await client.callTool({ name: 'generate_speech', arguments: { text: 'hi' } });
      assert.equal(missing.isError, true);
      assert.deepEqual(JSON.parse(missing.content[0].text), { error: 'missing voice_id' });
    } finally {
      await transport.terminateSession();
      await client.close();
    }
  });

  test('the reply type follows the knob', async () => {
    for (const [jsonResponse, type] of [
      [false, 'text/event-stream'],
      [true, 'application/json'],
    ]) {
      await post('/__scenario', { jsonResponse });
      const reply = await post('/mcp', initialize, mcpHeaders);
      assert.equal(reply.status, 200);
      assert.equal(reply.headers.get('content-type'), type);
      assert.ok(reply.headers.get('mcp-session-id'));
    }
  });

  test('bearer key is required unless the scenario turns the check off', async () => {
    const cases = [
      { requireAuth: true, authorization: undefined, status: 401 },
      { requireAuth: true, authorization: 'Bearer wrong', status: 401 },
      { requireAuth: true, authorization: `Bearer ${KEY}x`, status: 401 },
      { requireAuth: true, authorization: `bearer ${KEY}`, status: 401 },
      { requireAuth: true, authorization: `Bearer ${KEY}`, status: 200 },
      { requireAuth: false, authorization: undefined, status: 200 },
    ];
    for (const { requireAuth, authorization, status } of cases) {
      await post('/__scenario', { requireAuth });
      const headers = { Accept: mcpHeaders.Accept };
      if (authorization) headers.Authorization = authorization;
      const reply = await post('/mcp', initialize, headers);
      assert.equal(reply.status, status, `${requireAuth} ${authorization}`);
      if (status === 401) assert.match(reply.headers.get('www-authenticate'), /^Bearer/);
    }
  });

  test('unknown session, missing session and bad JSON get errors', async () => {
    const unknown = await post('/mcp', { jsonrpc: '2.0', id: 2, method: 'tools/list' }, {
      ...mcpHeaders,
      'Mcp-Session-Id': 'no-such-session',
    });
    assert.equal(unknown.status, 404);
    const missing = await post('/mcp', { jsonrpc: '2.0', id: 2, method: 'tools/list' }, mcpHeaders);
    assert.equal(missing.status, 400);
    const broken = await post('/mcp', '{"jsonrpc":', mcpHeaders);
    assert.equal(broken.status, 400);
    assert.equal(JSON.parse(broken.text).error.code, -32700);
  });

  test('a fault status from the scenario answers every MCP request', async () => {
    await post('/__scenario', { mcpStatus: 503 });
    const reply = await post('/mcp', initialize, mcpHeaders);
    assert.equal(reply.status, 503);
  });

  test('a first stream closed early is resumed from its event id, and resumes can be made to end at once', async () => {
    await post('/__scenario', { closeFirstStream: true, streamRetryMs: 20 });
    const { client, transport } = await connect();
    try {
      const result = await client.callTool({ name: 'echo', arguments: { text: 'resumed' } });
      assert.deepEqual(result.content, [{ type: 'text', text: 'resumed' }]);
    } finally {
      await transport.terminateSession();
      await client.close();
    }
    const entries = await log('?path=/mcp');
    const resumes = entries.filter((entry) => entry.method === 'GET' && header(entry, 'last-event-id'));
    assert.equal(resumes.length, 1, 'one resume');
    const calls = entries.filter((entry) => entry.method === 'POST' && JSON.parse(entry.body).method === 'tools/call');
    assert.equal(calls.length, 1, 'the call was posted once');

    // The raw protocol: the first event carries the id and the delay; a resume that ends at once counts down.
    await post('/__reset', {});
    await post('/__scenario', { closeFirstStream: true, endResumedStreams: 1 });
    const opened = await post('/mcp', { ...initialize, params: { ...initialize.params, protocolVersion: '2025-11-25' } }, mcpHeaders);
    const session = { ...mcpHeaders, 'Mcp-Session-Id': opened.headers.get('mcp-session-id'), 'MCP-Protocol-Version': '2025-11-25' };
    const call = await post('/mcp', { jsonrpc: '2.0', id: 2, method: 'tools/call', params: { name: 'echo', arguments: { text: 'x' } } }, session);
    const id = /^id: (\S+)$/m.exec(call.text)?.[1];
    assert.ok(id, call.text);
    assert.match(call.text, /^retry: 100$/m);
    assert.doesNotMatch(call.text, /"result"/);
    const resume = async () => {
      const response = await fetch(`${base}/mcp`, {
        headers: { ...session, Accept: 'text/event-stream', 'Last-Event-ID': id },
        signal: AbortSignal.timeout(HANG_GUARD_MS),
      });
      const reader = response.body.getReader();
      let text = '';
      while (!text.includes('"result"')) {
        const { value, done } = await reader.read();
        if (done) break;
        text += Buffer.from(value).toString('utf8');
      }
      await reader.cancel();
      return text;
    };
    assert.equal(await resume(), '', 'the first resume ends at once');
    assert.match(await resume(), /"text":"x"/);
  });

  test('cut replies end the connection after the status line', async () => {
    for (const kind of ['length', 'empty', 'chunked', 'sse']) {
      const outcome = await post(`/raw/cut/${kind}`, { jsonrpc: '2.0', id: 1, method: 'x' }).then(
        (reply) => `complete ${reply.status}`,
        () => 'cut',
      );
      assert.equal(outcome, 'cut', kind);
    }
  });

  test('reset ends open sessions', async () => {
    const reply = await post('/mcp', initialize, mcpHeaders);
    const sessionId = reply.headers.get('mcp-session-id');
    assert.equal(service.mcp.sessionCount, 1);
    await post('/__reset', {});
    assert.equal(service.mcp.sessionCount, 0);
    const after = await post('/mcp', { jsonrpc: '2.0', id: 2, method: 'tools/list' }, {
      ...mcpHeaders,
      'Mcp-Session-Id': sessionId,
    });
    assert.equal(after.status, 404);
  });
});

describe('control API', () => {
  test('the log marks requests whose connection closed before the reply was complete', async () => {
    const aborted = new AbortController();
    const slow = fetch(`${base}/raw/slow?ms=2000`, { method: 'POST', body: '{}', signal: aborted.signal }).catch(() => null);
    while ((await log('?path=/raw/slow')).length === 0) await new Promise((resolve) => setTimeout(resolve, 10));
    aborted.abort();
    await slow;
    await post('/raw/reply/ok', {});
    let entries = [];
    for (let tries = 0; tries < 100; tries++) {
      entries = await log();
      if (entries[0].closedEarly) break;
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
    assert.deepEqual(entries.map((entry) => [entry.path, entry.closedEarly]), [
      ['/raw/slow?ms=2000', true],
      ['/raw/reply/ok', false],
    ]);
  });

  test('the log records method, path, headers in their own case, body and status', async () => {
    await post('/mcp?x=1', initialize, { ...mcpHeaders, 'X-Custom-Thing': 'a' });
    const [entry] = await log();
    assert.equal(entry.method, 'POST');
    assert.equal(entry.path, '/mcp?x=1');
    assert.equal(entry.scheme, 'http');
    assert.equal(entry.status, 200);
    assert.equal(header(entry, 'x-custom-thing'), 'a');
    assert.ok(entry.headers.some(([name]) => name === 'X-Custom-Thing'));
    assert.equal(header(entry, 'authorization'), `Bearer ${KEY}`);
    assert.deepEqual(JSON.parse(entry.body), initialize);
  });

  test('control requests are not logged, and since/path filter the log', async () => {
    await fetch(`${base}/robots.txt`);
    await post('/mcp', initialize, mcpHeaders);
    await fetch(`${base}/__scenario`);
    const all = await log();
    assert.deepEqual(all.map((entry) => entry.path), ['/robots.txt', '/mcp']);
    assert.deepEqual((await log(`?since=${all[0].sequence}`)).map((entry) => entry.path), ['/mcp']);
    assert.deepEqual((await log('?path=/robots.txt')).map((entry) => entry.path), ['/robots.txt']);
  });

  test('scenario refuses unknown knobs and bad values, all or nothing', async () => {
    const cases = [
      { body: { requireAut: false }, problem: /unknown knob/ },
      { body: { requireAuth: 'no' }, problem: /bad value/ },
      { body: { jsonResponse: true, mcpDelayMs: -1 }, problem: /bad value/ },
      { body: [1], problem: /JSON object/ },
      { body: 'not json', problem: /not JSON/ },
    ];
    for (const { body, problem } of cases) {
      const reply = await post('/__scenario', body);
      assert.equal(reply.status, 400);
      assert.match(JSON.parse(reply.text).problems.join(' '), problem);
    }
    assert.equal(service.state.knobs.jsonResponse, false, 'nothing was applied');
  });

  test('reset restores the knobs and empties the log', async () => {
    await post('/__scenario', { requireAuth: false, jsonResponse: true });
    await fetch(`${base}/`);
    await post('/__reset', {});
    const knobs = JSON.parse((await (await fetch(`${base}/__scenario`)).text())).knobs;
    assert.equal(knobs.requireAuth.value, true);
    assert.equal(knobs.jsonResponse.value, false);
    assert.deepEqual(await log(), []);
  });

  test('the log keeps only the newest entries', () => {
    const { state } = service;
    for (let index = 0; index < LOG_CAPACITY + 5; index++) state.record({ path: `/${index}` });
    assert.equal(state.log.length, LOG_CAPACITY);
    assert.equal(state.log[0].path, '/5');
    assert.equal(state.droppedEntries, 5);
  });
});
