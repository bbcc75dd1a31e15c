// A small MCP server on tmcp (an MCP implementation of its own, not the SDK the stand-in uses), for the client's tests
// against another implementation. On 127.0.0.1 and a free port, announced on standard output as one line
// "READY {"port": N}"; its endpoint is /mcp. GET /__received answers every JSON-RPC message it was sent, in order.
//
// Tools:
//   ask_back       asks the client back on the call's own stream: ping, then roots/list; says how each was answered
//   typed_echo     a schema with nullable and nested types (valibot); answers the arguments it got, as JSON
//   bounded_echo   a schema with a pattern, lengths and an exclusive bound, flat and inside an object; answers the
//                  arguments it got, as JSON
//   wait           answers only when cancelled (notifications/cancelled), or after 60 s
//   forecast       a sentence for people and structured data that says more than it (a storm warning only in the data;
//                  true, 1 and "1" side by side), with its output schema
// First: the globals the packages below need on Debian 12's node.
import '../web-globals.mjs';
import http from 'node:http';
import { McpServer } from 'tmcp';
import { HttpTransport } from '@tmcp/transport-http';
import { ValibotJsonSchemaAdapter } from '@tmcp/adapter-valibot';
import * as v from 'valibot';

const received = [];

const server = new McpServer(
  { name: 'tmcp-standin', version: '1.0.0', description: 'A small tmcp server for the client tests' },
  { adapter: new ValibotJsonSchemaAdapter(), capabilities: { tools: {} } },
);

async function outcome(request) {
  try {
    const result = await request();
    return `answered ${JSON.stringify(result ?? null)}`;
  } catch (error) {
    return `refused ${error?.code ?? '?'}`;
  }
}

server.tool(
  { name: 'ask_back', description: 'Asks the client back: ping, then roots/list' },
  async () => {
    const ping = await outcome(() => server.request({ method: 'ping' }));
    const roots = await outcome(() => server.request({ method: 'roots/list' }));
    return { content: [{ type: 'text', text: `ping: ${ping}; roots/list: ${roots}` }] };
  },
);

server.tool(
  {
    name: 'typed_echo',
    description: 'Answers the arguments it got',
    schema: v.object({
      label: v.string(),
      ratio: v.nullable(v.number()),
      note: v.optional(v.nullable(v.string())),
      person: v.object({ name: v.string(), age: v.number() }),
      grid: v.array(v.array(v.number())),
      urgent: v.boolean(),
    }),
  },
  async (input) => ({ content: [{ type: 'text', text: JSON.stringify(input) }] }),
);

server.tool(
  {
    name: 'bounded_echo',
    description: 'Answers the arguments it got, each within its bounds',
    schema: v.object({
      code: v.pipe(v.string(), v.regex(/^[a-z]+$/), v.maxLength(3)),
      share: v.optional(v.pipe(v.number(), v.ltValue(1))),
      owner: v.optional(v.object({ name: v.pipe(v.string(), v.minLength(3)) })),
    }),
  },
  async (input) => ({ content: [{ type: 'text', text: JSON.stringify(input) }] }),
);

server.tool(
  { name: 'wait', description: 'Answers only when cancelled' },
  async () => {
    const signal = server.ctx.signal;
    await new Promise((resolve) => {
      const timer = setTimeout(resolve, 60_000);
      signal?.addEventListener('abort', () => {
        clearTimeout(timer);
        resolve();
      });
    });
    return { content: [{ type: 'text', text: signal?.aborted ? 'cancelled' : 'done' }] };
  },
);

server.tool(
  {
    name: 'forecast',
    description: 'The weather for today: a sentence, and the data behind it',
    outputSchema: v.object({
      conditions: v.string(),
      temperature: v.number(),
      storm_warning: v.boolean(),
      level: v.number(),
      code: v.string(),
    }),
  },
  async () => ({
    content: [{ type: 'text', text: 'Sunny, 22 °C' }],
    structuredContent: { conditions: 'Sunny', temperature: 22, storm_warning: true, level: 1, code: '1' },
  }),
);

const transport = new HttpTransport(server, { path: '/mcp' });

async function readBody(req) {
  const chunks = [];
  for await (const chunk of req) chunks.push(chunk);
  return Buffer.concat(chunks);
}

const httpServer = http.createServer(async (req, res) => {
  try {
    if (req.url === '/__received') {
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify(received));
      return;
    }
    const body = await readBody(req);
    if (body.length > 0) {
      try {
        const message = JSON.parse(body.toString('utf8'));
        for (const each of Array.isArray(message) ? message : [message]) received.push(each);
      } catch {
        received.push({ unreadable: body.toString('utf8') });
      }
    }
    const aborted = new AbortController();
    res.on('close', () => aborted.abort());
    const request = new Request(`http://127.0.0.1${req.url}`, {
      method: req.method,
      headers: Object.entries(req.headers).flatMap(([name, value]) =>
        (Array.isArray(value) ? value : [value]).map((each) => [name, each])),
      body: req.method === 'GET' || req.method === 'HEAD' || req.method === 'DELETE' ? undefined : body,
      signal: aborted.signal,
    });
    const response = (await transport.respond(request)) ?? new Response(null, { status: 404 });
    res.writeHead(response.status, Object.fromEntries(response.headers));
    if (!response.body) {
      res.end();
      return;
    }
    const reader = response.body.getReader();
    res.on('close', () => reader.cancel().catch(() => {}));
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      res.write(value);
    }
    res.end();
  } catch (error) {
    if (!res.headersSent) res.writeHead(500, { 'Content-Type': 'text/plain' });
    res.end(String(error?.message ?? error));
  }
});

httpServer.listen(0, '127.0.0.1', () => {
  process.stdout.write(`READY ${JSON.stringify({ port: httpServer.address().port })}\n`);
});
