// The MCP TypeScript SDK's own client making the calls of MCPClientBench.cpp, for comparison.
//   node bench/mcp/sdk-client.mjs <stand-in state folder> [calls] [in flight]
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

// The SDK adds one abort listener per request to a shared signal; Node's warning about it is noise here.
process.removeAllListeners('warning');

const here = path.dirname(fileURLToPath(import.meta.url));
const sdk = path.resolve(here, '../../qaservice/node_modules/@modelcontextprotocol/sdk/dist/esm');
const { Client } = await import(pathToFileURL(`${sdk}/client/index.js`));
const { StreamableHTTPClientTransport } = await import(pathToFileURL(`${sdk}/client/streamableHttp.js`));

const stateDir = process.argv[2] ?? '/tmp/bench-qa';
const calls = Math.max(1, Number.parseInt(process.argv[3] ?? '2000', 10));
const inFlight = Math.max(1, Number.parseInt(process.argv[4] ?? '8', 10));
const ready = JSON.parse(readFileSync(path.join(stateDir, 'ready.json'), 'utf8'));
const key = readFileSync(ready.keyFile, 'utf8').trim();

const client = new Client({ name: 'bench', version: '0.1.0' });
const transport = new StreamableHTTPClientTransport(new URL(`${ready.httpBase}${ready.mcpPath}`), {
  requestInit: { headers: { Authorization: `Bearer ${key}` } },
});
await client.connect(transport);

async function callMany(count) {
  for (let i = 0; i < count; i++) await client.callTool({ name: 'echo', arguments: { text: `call ${i}` } });
}

for (const concurrency of [1, inFlight]) {
  const per = Math.floor(calls / concurrency);
  const started = process.hrtime.bigint();
  await Promise.all(Array.from({ length: concurrency }, () => callMany(per)));
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  console.log(`sdk client: ${per * concurrency} calls, ${concurrency} in flight: ${Math.round((per * concurrency) / seconds)} calls/s`);
}
await transport.terminateSession().catch(() => {});
await client.close();
