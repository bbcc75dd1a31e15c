// Replies that no well-behaved MCP server produces on demand, for the client's transport tests: exact event-stream
// bytes, malformed JSON-RPC replies, gateway and other HTTP statuses, redirects, oversize bodies, slow replies and
// abrupt closes. Plus a paging server built on the SDK's low-level Server (stateless, one per request) whose tool
// list, cursors and handshake answer are chosen by the query string.
//
//   POST /raw/reply/<name>          canned reply bodies (see REPLIES); GET gives the same (for redirects followed as GET);
//                                   broken-json-chunked and cut-json-chunked: a JSON answer whose brackets do not match,
//                                   or that stops inside a value, in a whole chunked body
//   POST /raw/status/<code>         that status; ?body=<text> (default a JSON detail); ?session=<id> adds Mcp-Session-Id;
//                                   ?type=<content type> (default application/json); ?challenge=<text> adds
//                                   WWW-Authenticate
//   ANY /raw/page                   a web page (200, text/html)
//   POST /raw/redirect/<kind>       ?status=<3xx> (default 307) to: same (same origin), host (other host name),
//                                   port (other port), scheme (http), loop (this same address again)
//   POST /raw/oversize?bytes=N      a JSON body of N bytes, streamed in chunks
//   POST /raw/slow?ms=N             waits, then a plain result
//   POST /raw/trickle?ms=N&every=M  a plain result whose body comes a space every M ms for N ms, then the rest
//   POST /raw/close?ms=N            destroys the connection without an answer (after N ms; at once without)
//   POST /raw/cut/<kind>            a status line, then the connection ends in the middle of the body: length (fewer
//                                   bytes than Content-Length), empty (none of them), chunked (an unfinished chunked
//                                   body), sse (an event stream with a progress notice and no result)
//   POST /paging?...                see pagingRouter
import { setTimeout as sleep } from 'node:timers/promises';

import { Server } from '@modelcontextprotocol/sdk/server/index.js';
import { StreamableHTTPServerTransport } from '@modelcontextprotocol/sdk/server/streamableHttp.js';
import { InitializeRequestSchema, ListToolsRequestSchema } from '@modelcontextprotocol/sdk/types.js';
import express from 'express';

function requestId(req) {
  try {
    const id = JSON.parse(req.bodyText).id;
    return id === undefined ? null : id;
  } catch {
    return null;
  }
}

function result(id, value) {
  return JSON.stringify({ jsonrpc: '2.0', id, result: value });
}

const LINE_SEPARATOR_TEXT = 'a\u2028b\u2029c\u0085d';

// name -> (id) => { type, body }
const REPLIES = {
  ok: (id) => ({ type: 'application/json', body: result(id, { ok: true }) }),
  'sse-progress': (id) => ({
    type: 'text/event-stream',
    body:
      'event: message\n' +
      `data: ${JSON.stringify({ jsonrpc: '2.0', method: 'notifications/progress', params: { progress: 1 } })}\n\n` +
      `data: ${result(id, { step: 'final' })}\n\n` +
      'data: [DONE]\n\n',
  }),
  'sse-done-only': () => ({ type: 'text/event-stream', body: 'data: [DONE]\n\n' }),
  'sse-two-replies': (id) => ({
    type: 'text/event-stream',
    body: `data: ${result(id, { n: 1 })}\n\ndata:${result(id, { n: 2 })}\n\n`,
  }),
  'sse-upper-type': (id) => ({ type: 'TEXT/EVENT-STREAM; charset=utf-8', body: `data: ${result(id, { upper: true })}\r\n\r\n` }),
  'sse-leading-space': (id) => ({
    type: 'text/event-stream',
    body: `data: ${result(id, { kept: true })}\n\n data: ${result(id, { kept: false })}\n\n`,
  }),
  // Node's JSON writer leaves U+2028, U+2029 and NEL raw inside strings.
  'sse-separators': (id) => ({
    type: 'text/event-stream',
    body: `event: message\ndata: ${result(id, { content: [{ type: 'text', text: LINE_SEPARATOR_TEXT }] })}\n\n`,
  }),
  'error-32001': (id) => ({ type: 'application/json', body: JSON.stringify({ jsonrpc: '2.0', id, error: { code: -32001, message: 'Session expired' } }) }),
  'error-unauthorized-lower': (id) => ({
    type: 'application/json',
    body: JSON.stringify({ jsonrpc: '2.0', id, error: { code: -32000, message: 'request unauthorized by policy' } }),
  }),
  'error-32601': (id) => ({
    type: 'application/json',
    body: JSON.stringify({ jsonrpc: '2.0', id, error: { code: -32601, message: 'Method not found' } }),
  }),
  'error-no-message': (id) => ({ type: 'application/json', body: JSON.stringify({ jsonrpc: '2.0', id, error: { code: -32000 } }) }),
  'error-and-result': (id) => ({
    type: 'application/json',
    body: JSON.stringify({ jsonrpc: '2.0', id, result: { ok: true }, error: { code: -32603, message: 'Internal error' } }),
  }),
  'result-null': (id) => ({ type: 'application/json', body: JSON.stringify({ jsonrpc: '2.0', id, result: null }) }),
  'other-id': () => ({ type: 'application/json', body: result(7, { ok: true }) }),
  'not-json': () => ({ type: 'application/json', body: '<html>gateway</html>' }),
  // A whole event stream that ends before its result, with no event id to resume it from.
  'sse-no-result': () => ({
    type: 'text/event-stream',
    body: `event: message\ndata: ${JSON.stringify({ jsonrpc: '2.0', method: 'notifications/progress', params: { progress: 1 } })}\n\n`,
  }),
  'empty-200': () => ({ type: 'application/json', body: '' }),
};

export function rawRouter() {
  const router = express.Router();

  const cannedReply = (req, res) => {
    const make = REPLIES[req.params.name];
    if (!make) {
      res.status(404).json({ error: 'unknown_reply', name: req.params.name });
      return;
    }
    const { type, body } = make(requestId(req));
    res.status(200).set('Content-Type', type).send(Buffer.from(body, 'utf8'));
  };
  // A broken JSON answer sent in chunks (no length announced): its brackets do not match.
  router.post('/raw/reply/broken-json-chunked', (req, res) => {
    res.status(200).set('Content-Type', 'application/json');
    res.write(`{"jsonrpc":"2.0","id":${JSON.stringify(requestId(req))},"result":{"a":[1,2}`);
    res.end('}');
  });
  // A JSON answer that stops inside a value, sent in chunks and ended as a whole chunked body (the last chunk sent).
  router.post('/raw/reply/cut-json-chunked', (req, res) => {
    res.status(200).set('Content-Type', 'application/json');
    res.write(`{"jsonrpc":"2.0","id":${JSON.stringify(requestId(req))},"result":{"content":[{"type":"text",`);
    res.end('"text":"half');
  });
  router.post('/raw/reply/:name', cannedReply);
  router.get('/raw/reply/:name', cannedReply);

  router.post('/raw/status/:code', (req, res) => {
    const code = Number.parseInt(req.params.code, 10);
    if (!Number.isInteger(code) || code < 200 || code > 599) {
      res.status(400).json({ error: 'bad_status' });
      return;
    }
    if (typeof req.query.session === 'string') res.set('Mcp-Session-Id', req.query.session);
    if (typeof req.query.challenge === 'string') res.set('WWW-Authenticate', req.query.challenge);
    const body = typeof req.query.body === 'string' ? req.query.body : JSON.stringify({ detail: `status ${code}` });
    const type = typeof req.query.type === 'string' ? req.query.type : 'application/json';
    res.status(code).set('Content-Type', type).send(Buffer.from(body, 'utf8'));
  });

  // A web page where an MCP server was expected: 200 with HTML for any method.
  router.all('/raw/page', (req, res) => {
    res.status(200).type('text/html').send('<!doctype html><title>Welcome</title><p>Welcome to the harbour.</p>');
  });

  router.post('/raw/redirect/:kind', (req, res) => {
    const host = req.headers.host ?? '';
    const [hostname, port] = host.split(':');
    const scheme = req.socket.encrypted ? 'https' : 'http';
    const targets = {
      same: '/raw/reply/ok',
      host: `${scheme}://${hostname === 'localhost' ? '127.0.0.1' : 'localhost'}:${port}/raw/reply/ok`,
      port: `${scheme}://${hostname}:${Number(port) === 1 ? 2 : 1}/raw/reply/ok`,
      scheme: `${scheme === 'https' ? 'http' : 'https'}://${host}/raw/reply/ok`,
      loop: req.originalUrl,
    };
    const location = targets[req.params.kind];
    const status = Number.parseInt(req.query.status ?? '307', 10);
    if (!location || ![301, 302, 303, 307, 308].includes(status)) {
      res.status(404).json({ error: 'unknown_redirect' });
      return;
    }
    res.status(status).set('Location', location).json({ redirect: location });
  });

  router.post('/raw/oversize', async (req, res) => {
    const total = Number.parseInt(req.query.bytes ?? '0', 10);
    if (!Number.isInteger(total) || total < 2) {
      res.status(400).json({ error: 'bad_size' });
      return;
    }
    res.status(200).set('Content-Type', 'application/json');
    // A JSON string of the right length: {"r":"xxxx...x"}
    const head = '{"r":"';
    const tail = '"}';
    const fill = Math.max(0, total - head.length - tail.length);
    const chunk = Buffer.alloc(1 << 20, 'x');
    res.write(head);
    let left = fill;
    let aborted = false;
    res.on('close', () => {
      aborted = true;
    });
    while (left > 0 && !aborted) {
      const part = left >= chunk.length ? chunk : chunk.subarray(0, left);
      left -= part.length;
      if (!res.write(part)) await new Promise((resolve) => res.once('drain', resolve).once('close', resolve));
    }
    if (!aborted) res.end(tail);
  });

  router.post('/raw/slow', async (req, res) => {
    const ms = Math.min(Number.parseInt(req.query.ms ?? '0', 10) || 0, 600000);
    await sleep(ms);
    if (!res.destroyed) res.status(200).set('Content-Type', 'application/json').send(result(requestId(req), { slow: ms }));
  });

  router.post('/raw/trickle', async (req, res) => {
    const ms = Math.min(Number.parseInt(req.query.ms ?? '0', 10) || 0, 600000);
    const every = Math.max(Number.parseInt(req.query.every ?? '100', 10) || 100, 10);
    res.status(200).set('Content-Type', 'application/json');
    res.flushHeaders();
    const end = Date.now() + ms;
    while (Date.now() < end && !res.destroyed) {
      res.write(' ');
      await sleep(every);
    }
    if (!res.destroyed) res.end(result(requestId(req), { trickled: ms }));
  });

  router.post('/raw/close', async (req) => {
    const ms = Math.min(Number.parseInt(req.query.ms ?? '0', 10) || 0, 600000);
    if (ms > 0) await sleep(ms);
    req.socket.destroy();
  });

  router.post('/raw/cut/:kind', (req, res) => {
    const whole = Buffer.from(result(requestId(req), { cut: false }), 'utf8');
    const progress = JSON.stringify({ jsonrpc: '2.0', method: 'notifications/progress', params: { progress: 1 } });
    const cuts = {
      length: { type: 'application/json', length: whole.length, sent: whole.subarray(0, whole.length >> 1) },
      empty: { type: 'application/json', length: whole.length, sent: Buffer.alloc(0) },
      chunked: { type: 'application/json', sent: whole.subarray(0, whole.length >> 1) },
      sse: { type: 'text/event-stream', sent: Buffer.from(`event: message\ndata: ${progress}\n\n`, 'utf8') },
    };
    const cut = cuts[req.params.kind];
    if (!cut) {
      res.status(404).json({ error: 'unknown_cut' });
      return;
    }
    res.status(200).set('Content-Type', cut.type);
    if (cut.length !== undefined) res.set('Content-Length', String(cut.length));
    res.flushHeaders();
    // The part that is sent reaches the client before the connection drops.
    const drop = () => setTimeout(() => req.socket.destroy(), 50);
    if (cut.sent.length > 0) res.write(cut.sent, drop);
    else drop();
  });

  router.post('/paging', (req, res, next) => {
    servePaging(req, res).catch(next);
  });

  return router;
}

// The tool list of a paging scenario:
//   tools=N        how many tools (default 3), named tool_001...
//   pageSize=N     tools per page (default all)
//   cursor=string|number   the form of nextCursor (default string)
//   endless=1      every page has a next cursor, even past the end (an empty page then)
//   emptyCursor=1  the last page carries nextCursor ""
//   names=dup|empty|long|max|huge|none   the second tool is a duplicate of the first, empty, 129, 128 or 3,000
//                  characters long, or has no name
//   noSchema=1     the first tool has no inputSchema
//   longTexts=N    each tool's description, and the description of its one property "words", N letters long (at
//                  most 2,000,000); the property's title, and its one allowed value (a value, no text), up to 20,000
//   protocol=none|<version>   the protocolVersion of the handshake answer (default: the SDK's own)
//   serverInfo=none           no serverInfo in the handshake answer
//   instructions=<text>       instructions in the handshake answer
//   notifyFail=<status>       the initialized notification fails with that status
function pagingTools(query) {
  const count = Math.max(0, Math.min(Number.parseInt(query.tools ?? '3', 10) || 0, 10000));
  const tools = [];
  for (let index = 1; index <= count; index++) {
    tools.push({ name: `tool_${String(index).padStart(3, '0')}`, inputSchema: { type: 'object', properties: {} } });
  }
  if (tools.length >= 2) {
    if (query.names === 'dup') tools[1].name = tools[0].name;
    if (query.names === 'empty') tools[1].name = '';
    if (query.names === 'long') tools[1].name = 't'.repeat(129);
    if (query.names === 'max') tools[1].name = 't'.repeat(128);
    if (query.names === 'huge') tools[1].name = 't'.repeat(3000);
    if (query.names === 'none') delete tools[1].name;
  }
  if (tools.length >= 1 && query.noSchema === '1') delete tools[0].inputSchema;
  const long = Math.max(0, Math.min(Number.parseInt(query.longTexts ?? '0', 10) || 0, 2000000));
  if (long > 0) {
    const text = 'd'.repeat(long);
    const shorter = 'd'.repeat(Math.min(long, 20000));
    for (const tool of tools) {
      tool.description = text;
      tool.inputSchema = {
        type: 'object',
        properties: { words: { type: 'string', title: shorter, description: text, enum: [shorter] } },
      };
    }
  }
  return tools;
}

async function servePaging(req, res) {
  const query = req.query;
  const tools = pagingTools(query);
  const pageSize = Math.max(1, Number.parseInt(query.pageSize ?? String(Math.max(tools.length, 1)), 10) || 1);

  const server = new Server({ name: 'paging-standin', version: '2.0.0' }, { capabilities: { tools: {} }, instructions: query.instructions });
  if (query.protocol !== undefined || query.serverInfo === 'none') {
    server.setRequestHandler(InitializeRequestSchema, async () => {
      const answer = { capabilities: { tools: {} } };
      if (query.protocol !== 'none') answer.protocolVersion = query.protocol ?? '2025-11-25';
      if (query.serverInfo !== 'none') answer.serverInfo = { name: 'paging-standin', version: '2.0.0' };
      if (query.instructions !== undefined) answer.instructions = query.instructions;
      return answer;
    });
  }
  server.setRequestHandler(ListToolsRequestSchema, async (request) => {
    const cursorText = request.params?.cursor;
    const offset = cursorText === undefined ? 0 : Number.parseInt(String(cursorText), 10) || 0;
    const page = tools.slice(offset, offset + pageSize);
    const next = offset + pageSize;
    const answer = { tools: page };
    if (next < tools.length || query.endless === '1') {
      answer.nextCursor = query.cursor === 'number' ? next : String(next);
    } else if (query.emptyCursor === '1') {
      answer.nextCursor = '';
    }
    return answer;
  });

  // notifyFail=<status>: the initialized notification gets that status instead of 202.
  if (query.notifyFail !== undefined && req.bodyText.includes('"notifications/initialized"')) {
    res.status(Number.parseInt(query.notifyFail, 10) || 500).json({ error: 'notification refused' });
    return;
  }
  const transport = new StreamableHTTPServerTransport({ sessionIdGenerator: undefined, enableJsonResponse: true });
  res.on('close', () => {
    transport.close().catch(() => {});
    server.close().catch(() => {});
  });
  await server.connect(transport);
  let parsedBody;
  try {
    parsedBody = JSON.parse(req.bodyText);
  } catch {
    res.status(400).json({ jsonrpc: '2.0', error: { code: -32700, message: 'Parse error' }, id: null });
    return;
  }
  await transport.handleRequest(req, res, parsedBody);
}
