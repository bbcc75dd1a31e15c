// The set-up the stand-in's own checks share: the service in process on a free port of 127.0.0.1, and the SDK's
// real client against it. Holds no tests itself.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';

import { createApp } from '../src/app.mjs';

// How long a request of these checks may go unanswered before it counts as hung. Only a guard against a hang: on a
// machine busy with other builds an answer that makes a film with ffmpeg has taken over ten seconds.
export const HANG_GUARD_MS = 120000;

export async function startService({ key = 'test-key', describe = () => ({ name: 'test' }), stateDir = null } = {}) {
  const service = createApp({ key, describe, stateDir });
  const server = http.createServer(service.app);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { service, server, base: `http://127.0.0.1:${server.address().port}` };
}

// A state folder holding the media fixtures, made once per version of their script: in the build's shared set under
// CTest, else in a folder of the user's temporary area. The caller removes the folder.
export function fixturesState(prefix = 'qaservice-fixtures-') {
  const here = path.dirname(fileURLToPath(import.meta.url));
  const root = process.env.TESSARY_QASERVICE_ROOT ?? path.join(os.tmpdir(), `tessary-qaservice-${process.getuid?.() ?? 'user'}`);
  const state = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  execFileSync('bash', [path.join(here, '../scripts/media-fixtures.sh'), path.join(root, 'media'), path.join(state, 'media')], {
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  return state;
}

export async function stopService({ service, server }) {
  service.state.reset();
  server.closeAllConnections();
  await new Promise((resolve) => server.close(resolve));
}

// The service started before the file's tests and stopped after them; its `service`, `server` and `base` are set
// once the tests run.
export function standInForTests(key) {
  const stand = {};
  before(async () => {
    Object.assign(stand, await startService({ key }));
  });
  after(() => stopService(stand));
  return stand;
}

export async function connectClient(url, key, name) {
  const client = new Client({ name, version: '1.0.0' });
  const transport = new StreamableHTTPClientTransport(new URL(url), {
    requestInit: { headers: { Authorization: `Bearer ${key}` } },
  });
  await client.connect(transport);
  return { client, transport };
}

// A loopback control request (POST /__storyboard, GET /__billing, ...) answered with JSON.
export async function controlRequest(base, method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers: { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(HANG_GUARD_MS),
  });
  return response.json();
}

// Calls one tool on a session of its own and reads the text answer as JSON.
export async function callToolOnce(base, key, name, args) {
  const { client, transport } = await connectClient(`${base}/mcp`, key, `${name}-test`);
  try {
    const result = await client.callTool({ name, arguments: args });
    return { isError: result.isError === true, value: JSON.parse(result.content[0].text) };
  } finally {
    await transport.terminateSession().catch(() => {});
    await client.close();
  }
}

// Runs `work` with a caller of the service's tools over one client session, closed afterwards; each call answers
// {isError, text, value} (value: the text read as JSON, undefined when it is not).
export async function withToolCalls(url, key, name, work) {
  const { client, transport } = await connectClient(url, key, name);
  try {
    return await work(async (tool, args = {}) => {
      const result = await client.callTool({ name: tool, arguments: args });
      const body = result.content[0].text;
      let value;
      try {
        value = JSON.parse(body);
      } catch {
        value = undefined;
      }
      return { isError: result.isError === true, text: body, value };
    });
  } finally {
    await transport.terminateSession().catch(() => {});
    await client.close();
  }
}
