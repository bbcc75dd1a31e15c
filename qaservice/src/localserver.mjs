// A stand-in for an MCP server that the person runs on their own computer from a local-server template, for the
// tests of the connection hand-off: it listens on 127.0.0.1 only, takes requests only with the token it was started
// with (anything else gets 401, the answer a server started from an older command gives), and serves one tool,
// app_status, the template's readiness check.
//   node src/localserver.mjs --port <port> --token <token> [--not-ready <n>]
// app_status answers {"error": "..."} for its first <n> calls (the program behind the server not open yet), then
// {"ok": true}. Once listening it prints "listening <port>" on a line of its own. Stateless: every request gets a
// server and transport of its own.
import express from 'express';
import { McpServer } from '@modelcontextprotocol/sdk/server/mcp.js';
import { StreamableHTTPServerTransport } from '@modelcontextprotocol/sdk/server/streamableHttp.js';

function option(name, fallback) {
  const at = process.argv.indexOf(`--${name}`);
  return at >= 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}

const port = Number(option('port', '0'));
const token = option('token', '');
let notReady = Number(option('not-ready', '0'));
if (!Number.isInteger(port) || port < 0 || port > 65535 || token === '') {
  console.error('usage: localserver.mjs --port <port> --token <token> [--not-ready <n>]');
  process.exit(2);
}

function makeServer() {
  const server = new McpServer({ name: 'local-standin', version: '1.0.0' });
  server.registerTool('app_status', { description: 'Whether the controlled program answers.' }, async () => {
    if (notReady > 0) {
      notReady -= 1;
      return { content: [{ type: 'text', text: JSON.stringify({ error: 'The program is not open.' }) }] };
    }
    return { content: [{ type: 'text', text: JSON.stringify({ ok: true }) }] };
  });
  return server;
}

const app = express();
app.use(express.json());
app.use('/mcp', (req, res, next) => {
  if (req.get('authorization') !== `Bearer ${token}`) {
    res.status(401).json({ jsonrpc: '2.0', error: { code: -32001, message: 'unauthorized' }, id: null });
    return;
  }
  next();
});
app.post('/mcp', async (req, res) => {
  const server = makeServer();
  const transport = new StreamableHTTPServerTransport({ sessionIdGenerator: undefined, enableJsonResponse: true });
  res.on('close', () => {
    transport.close();
    server.close();
  });
  await server.connect(transport);
  await transport.handleRequest(req, res, req.body);
});
app.all('/mcp', (req, res) => {
  res.status(405).set('Allow', 'POST').end();
});

const listener = app.listen(port, '127.0.0.1', () => {
  console.log(`listening ${listener.address().port}`);
});
process.on('SIGTERM', () => listener.close(() => process.exit(0)));
