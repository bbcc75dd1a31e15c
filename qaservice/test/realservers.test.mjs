// The real MCP servers the client's tests run beside the stand-in (src/realservers/), started as those tests start
// them, each with the node that runs these checks: each must announce its port, take a session and answer a call.
// Run under Debian 12's own node too (tests/qaservice/debian-node.sh), where a server that leans on a global of a
// newer node answered every request with an error.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { z } from 'zod';

import { HANG_GUARD_MS } from './support.mjs';

const service = path.join(path.dirname(fileURLToPath(import.meta.url)), '..');

// Starts a real server and answers its endpoint once it has printed "READY {"port": N}"; `stop` ends it.
async function startRealServer(script) {
  const child = spawn(process.execPath, [script], { cwd: service, stdio: ['ignore', 'pipe', 'pipe'] });
  let printed = '';
  let errors = '';
  child.stderr.on('data', (chunk) => {
    errors += chunk;
  });
  const port = await new Promise((resolve, reject) => {
    const guard = setTimeout(() => reject(new Error(`${script} did not start: ${printed}${errors}`)), HANG_GUARD_MS);
    child.stdout.on('data', (chunk) => {
      printed += chunk;
      const ready = /READY (\{.*\})\n/.exec(printed);
      if (ready) {
        clearTimeout(guard);
        resolve(JSON.parse(ready[1]).port);
      }
    });
    child.on('exit', (code) => {
      clearTimeout(guard);
      reject(new Error(`${script} ended (${code}) before it was ready: ${printed}${errors}`));
    });
  });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  return {
    endpoint: new URL(`http://127.0.0.1:${port}/mcp`),
    errors: () => errors,
    stop: async () => {
      child.kill('SIGTERM');
      await exited;
    },
  };
}

const servers = [
  {
    script: 'src/realservers/tmcp-server.mjs',
    tool: 'typed_echo',
    arguments: { label: 'a', ratio: null, person: { name: 'n', age: 3 }, grid: [[1, 2]], urgent: true },
    answer: (text) => assert.deepEqual(JSON.parse(text).person, { name: 'n', age: 3 }),
  },
  {
    script: 'src/realservers/tmcp-server.mjs',
    tool: 'forecast',
    arguments: {},
    answer: (text, result) => {
      assert.equal(text, 'Sunny, 22 °C');
      assert.deepEqual(result.structuredContent, { conditions: 'Sunny', temperature: 22, storm_warning: true, level: 1, code: '1' });
    },
  },
  {
    script: 'src/realservers/fastmcp-server.mjs',
    tool: 'deal',
    arguments: { buyer: { name: 'Ana', account: 1 }, seller: { name: 'Bo', account: 2 } },
    answer: (text) => assert.deepEqual(JSON.parse(text), { buyer: { name: 'Ana', account: 1 }, seller: { name: 'Bo', account: 2 } }),
  },
  // Whole parameters as zod writes a union and a map, and a pattern of one emoji's two halves: each answers what
  // it was given.
  ...[
    ['book', { guest: 'Ana', suite: 'Sea view' }],
    ['ship', { kind: 'letter', pages: 3 }],
    ['label', { front: 'Hello', back: 'World' }],
    ['react', { face: '\u{1F600}' }],
  ].map(([tool, given]) => ({
    script: 'src/realservers/fastmcp-server.mjs',
    tool,
    arguments: given,
    answer: (text) => assert.deepEqual(JSON.parse(text), given),
  })),
  {
    script: 'src/realservers/everything.mjs',
    tool: 'echo',
    arguments: { message: 'over the wire' },
    answer: (text) => assert.match(text, /over the wire/),
  },
];

for (const each of servers) {
  test(`${each.script} takes a session, lists its tools and answers ${each.tool} on node ${process.version}`, async () => {
    const server = await startRealServer(each.script);
    const client = new Client({ name: 'realservers-check', version: '1.0.0' });
    const transport = new StreamableHTTPClientTransport(server.endpoint);
    try {
      await client.connect(transport);
      // The listing is read as the program reads it, not by the SDK's own shape of a tool: a generator may write a
      // tool's whole parameters as an intersection ("allOf") with no "type" beside it.
      const { tools } = await client.request({ method: 'tools/list', params: {} },
        z.object({ tools: z.array(z.object({ name: z.string() }).passthrough()) }).passthrough());
      assert.ok(tools.some((tool) => tool.name === each.tool), `${each.tool} among ${tools.map((tool) => tool.name)}`);
      const result = await client.callTool({ name: each.tool, arguments: each.arguments });
      assert.notEqual(result.isError, true, JSON.stringify(result));
      each.answer(result.content[0].text, result);
    } catch (error) {
      // Some errors (zod's) keep their message behind a getter: say it again with the server's output.
      throw new Error(`${error.message}\n(the server's own output: ${server.errors() || 'none'})`, { cause: error });
    } finally {
      await transport.terminateSession().catch(() => {});
      await client.close().catch(() => {});
      await server.stop();
    }
  });
}
