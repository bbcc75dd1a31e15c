// The MCP TypeScript SDK's own client making the calls of MCPClientBench.cpp, which runs it for comparison:
//   node bench/mcp/sdk-client.mjs <stand-in state folder> <calls> <in flight> <warm-up calls> <connections> [http|https]
// Prints one JSON line per measured run: {"concurrency", "calls", "seconds", "cpuMicroseconds"}.
// Its HTTP goes through an agent with a fixed number of keep-alive connections, as many as the other client gets,
// and it ends its session (DELETE) before it exits.
import { readFileSync } from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import path from 'node:path';
import { Readable } from 'node:stream';
import { fileURLToPath, pathToFileURL } from 'node:url';

// The SDK adds one abort listener per request to a shared signal; Node's warning about it is noise here.
process.removeAllListeners('warning');

const here = path.dirname(fileURLToPath(import.meta.url));
const sdk = path.resolve(here, '../../qaservice/node_modules/@modelcontextprotocol/sdk/dist/esm');
const { Client } = await import(pathToFileURL(`${sdk}/client/index.js`));
const { StreamableHTTPClientTransport } = await import(pathToFileURL(`${sdk}/client/streamableHttp.js`));

const stateDir = process.argv[2] ?? '/tmp/bench-qa';
const calls = Math.max(1, Number.parseInt(process.argv[3] ?? '2000', 10));
const inFlight = Math.max(1, Number.parseInt(process.argv[4] ?? '6', 10));
const warmUp = Math.max(0, Number.parseInt(process.argv[5] ?? '200', 10));
const connections = Math.max(1, Number.parseInt(process.argv[6] ?? '6', 10));
const secure = process.argv[7] === 'https';
const ready = JSON.parse(readFileSync(path.join(stateDir, 'ready.json'), 'utf8'));
const key = readFileSync(ready.keyFile, 'utf8').trim();

// fetch over node:http (or node:https, trusting the stand-in's test CA) with a bounded keep-alive pool (the built-in
// fetch opens as many connections as it likes).
const transportModule = secure ? https : http;
const agent = secure
  ? new https.Agent({ keepAlive: true, maxSockets: connections, ca: readFileSync(ready.caFile) })
  : new http.Agent({ keepAlive: true, maxSockets: connections });
const NO_BODY = new Set([101, 103, 204, 205, 304]);

function pooledFetch(url, init = {}) {
  return new Promise((resolve, reject) => {
    const headers = {};
    new Headers(init.headers ?? {}).forEach((value, name) => {
      headers[name] = value;
    });
    const request = transportModule.request(new URL(url), { method: init.method ?? 'GET', headers, agent }, (response) => {
      const replyHeaders = new Headers();
      for (const [name, value] of Object.entries(response.headers)) {
        for (const one of Array.isArray(value) ? value : [value]) if (one !== undefined) replyHeaders.append(name, one);
      }
      const empty = NO_BODY.has(response.statusCode);
      if (empty) response.resume();
      resolve(
        new Response(empty ? null : Readable.toWeb(response), {
          status: response.statusCode,
          statusText: response.statusMessage,
          headers: replyHeaders,
        }),
      );
    });
    request.on('error', reject);
    if (init.signal) {
      if (init.signal.aborted) request.destroy(new Error('aborted'));
      else init.signal.addEventListener('abort', () => request.destroy(new Error('aborted')), { once: true });
    }
    request.end(init.body ?? undefined);
  });
}

const client = new Client({ name: 'bench', version: '0.1.0' });
const transport = new StreamableHTTPClientTransport(new URL(`${secure ? ready.httpsBase : ready.httpBase}${ready.mcpPath}`), {
  requestInit: { headers: { Authorization: `Bearer ${key}` } },
  fetch: pooledFetch,
});
await client.connect(transport);

async function callMany(count) {
  for (let i = 0; i < count; i++) await client.callTool({ name: 'echo', arguments: { text: `call ${i}` } });
}

async function measure(concurrency, total) {
  const per = Math.floor(total / concurrency);
  const cpu = process.cpuUsage();
  const started = process.hrtime.bigint();
  await Promise.all(Array.from({ length: concurrency }, () => callMany(per)));
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  const used = process.cpuUsage(cpu);
  return { concurrency, calls: per * concurrency, seconds, cpuMicroseconds: used.user + used.system };
}

await measure(inFlight, warmUp);
for (const concurrency of [1, inFlight]) console.log(JSON.stringify(await measure(concurrency, calls)));
await transport.terminateSession();
await client.close();
agent.destroy();
