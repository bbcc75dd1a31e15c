// The MCP endpoint: the SDK's McpServer over its Streamable HTTP transport, one server and transport per session,
// so the client meets the real protocol peer (handshake, session ids, event-stream or plain JSON replies, 202 for
// notifications, ping, DELETE to end a session).
import { randomUUID, timingSafeEqual } from 'node:crypto';
import { setTimeout as sleep } from 'node:timers/promises';

import { McpServer } from '@modelcontextprotocol/sdk/server/mcp.js';
import { StreamableHTTPServerTransport } from '@modelcontextprotocol/sdk/server/streamableHttp.js';
import { isInitializeRequest } from '@modelcontextprotocol/sdk/types.js';

import { registerTools } from './tools/index.mjs';

export const SERVER_INFO = { name: 'vemaris-standin', version: '0.1.0' };

// Sessions that clients forget to end are closed oldest first past this count, keeping long runs bounded.
export const MAX_SESSIONS = 256;

function jsonRpcError(res, status, code, message, extraHeaders = {}) {
  res.status(status).set(extraHeaders).json({ jsonrpc: '2.0', error: { code, message }, id: null });
}

function keyMatches(header, key) {
  const match = /^Bearer (.+)$/.exec(header ?? '');
  if (!match || !key) return false;
  const sent = Buffer.from(match[1], 'utf8');
  const expected = Buffer.from(key, 'utf8');
  return sent.length === expected.length && timingSafeEqual(sent, expected);
}

export class McpEndpoint {
  constructor({ state, key }) {
    this.state = state;
    this.key = key;
    this.sessions = new Map(); // session id -> { transport, server }
    state.onReset(() => this.closeAllSessions());
  }

  get sessionCount() {
    return this.sessions.size;
  }

  closeAllSessions() {
    const open = [...this.sessions.values()];
    this.sessions.clear();
    for (const session of open) session.transport.close().catch(() => {});
  }

  // express handler for POST, GET and DELETE on the endpoint path.
  async handle(req, res) {
    const knobs = this.state.knobs;
    if (knobs.mcpDelayMs > 0) await sleep(knobs.mcpDelayMs);
    if (knobs.mcpStatus !== 0) {
      res.status(knobs.mcpStatus).json({ error: 'scenario', message: `status ${knobs.mcpStatus} set by the scenario` });
      return;
    }
    if (knobs.requireAuth && !keyMatches(req.headers.authorization, this.key)) {
      res
        .status(401)
        .set('WWW-Authenticate', 'Bearer error="invalid_token"')
        .json({ error: 'invalid_token', error_description: 'Missing or invalid bearer key' });
      return;
    }

    let parsedBody;
    if (req.method === 'POST') {
      try {
        parsedBody = JSON.parse(req.bodyText);
      } catch {
        jsonRpcError(res, 400, -32700, 'Parse error: Invalid JSON');
        return;
      }
    }

    const sessionId = req.headers['mcp-session-id'];
    if (sessionId !== undefined) {
      const session = this.sessions.get(sessionId);
      if (!session) {
        jsonRpcError(res, 404, -32001, 'Session not found');
        return;
      }
      await session.transport.handleRequest(req, res, parsedBody);
      return;
    }

    if (req.method === 'POST' && isInitializeRequest(parsedBody)) {
      const transport = await this.openSession(knobs.jsonResponse);
      await transport.handleRequest(req, res, parsedBody);
      return;
    }

    jsonRpcError(res, 400, -32000, 'Bad Request: No valid session ID provided');
  }

  async openSession(jsonResponse) {
    const server = new McpServer(SERVER_INFO, { capabilities: { tools: {} } });
    registerTools(server, { state: this.state });
    const transport = new StreamableHTTPServerTransport({
      sessionIdGenerator: () => randomUUID(),
      enableJsonResponse: jsonResponse,
      onsessioninitialized: (id) => {
        this.sessions.set(id, { transport, server });
        this.trimSessions();
      },
    });
    transport.onclose = () => {
      if (transport.sessionId) this.sessions.delete(transport.sessionId);
    };
    await server.connect(transport);
    return transport;
  }

  trimSessions() {
    while (this.sessions.size > MAX_SESSIONS) {
      const [oldestId, oldest] = this.sessions.entries().next().value;
      this.sessions.delete(oldestId);
      oldest.transport.close().catch(() => {});
    }
  }
}
