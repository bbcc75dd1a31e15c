// The MCP endpoint: the SDK's McpServer over its Streamable HTTP transport, one server and transport per session,
// so the client meets the real protocol peer (handshake, session ids, event-stream or plain JSON replies, 202 for
// notifications, ping, DELETE to end a session).
import { randomUUID, timingSafeEqual } from 'node:crypto';
import { setTimeout as sleep } from 'node:timers/promises';

import { McpServer } from '@modelcontextprotocol/sdk/server/mcp.js';
import { StreamableHTTPServerTransport } from '@modelcontextprotocol/sdk/server/streamableHttp.js';
import { isInitializeRequest } from '@modelcontextprotocol/sdk/types.js';

import { defineKnob, isBoolean, isIntegerIn } from './state.mjs';
import { registerTools } from './tools/index.mjs';

defineKnob('closeFirstStream', {
  defaultValue: false,
  check: isBoolean,
  description:
    'sessions opened from now on end the event stream of their first tools/call right after its first event ' +
    '(the one carrying an event id), before the result; the result waits for a client that resumes with ' +
    'GET and Last-Event-ID',
});
defineKnob('streamRetryMs', {
  defaultValue: 100,
  check: isIntegerIn(0, 60000),
  description: 'the reconnection delay (retry:) that sessions opened from now on announce with their first event',
});
defineKnob('endResumedStreams', {
  defaultValue: 0,
  check: isIntegerIn(0, 1000),
  description:
    'this many of the next GETs that resume a stream with Last-Event-ID get an event stream that ends at once, ' +
    'without events (counts down)',
});

defineKnob('dropConfirmedReplies', {
  defaultValue: 0,
  check: isIntegerIn(0, 1000),
  description:
    'this many of the next tools/call requests whose arguments carry confirm: true are carried out in full (and ' +
    'charged), then their connection is closed before any byte of the answer, head included (counts down)',
});
defineKnob('cutConfirmedRequests', {
  defaultValue: 0,
  check: isIntegerIn(0, 1000),
  description:
    'this many of the next tools/call requests whose arguments carry confirm: true have their connection closed ' +
    'before they are carried out: the service never hears them, nothing is done or charged (counts down)',
});
defineKnob('answerConfirmedCallWith', {
  defaultValue: null,
  check: (value) => value === null || (typeof value === 'object' && !Array.isArray(value)),
  description:
    'the next tools/call request whose arguments carry confirm: true is answered with this object as its text ' +
    'result, without being carried out or charged (then back to null)',
});
defineKnob('replaceConfirmedAnswerWith', {
  defaultValue: null,
  check: (value) => value === null || (typeof value === 'object' && !Array.isArray(value)),
  description:
    'the next tools/call request whose arguments carry confirm: true is carried out in full (and charged), then ' +
    'answered with this object as its text result in place of its own (then back to null)',
});
defineKnob('refuseConfirmedCalls', {
  defaultValue: 0,
  check: isIntegerIn(0, 1000),
  description:
    'this many of the next tools/call requests whose arguments carry confirm: true are refused without being ' +
    'carried out or charged: their answer is an error result REQUEST_REFUSED (counts down)',
});

// Events kept per session for clients that resume an event stream (the SDK's EventStore interface), in the
// order they were stored; the oldest go past a bound, keeping long runs small.
export const MAX_STORED_EVENTS = 1000;

export class SessionEventStore {
  constructor() {
    this.events = [];
    this.nextNumber = 1;
  }

  async storeEvent(streamId, message) {
    const eventId = `${streamId}.${this.nextNumber++}`;
    this.events.push({ eventId, streamId, message });
    if (this.events.length > MAX_STORED_EVENTS) this.events.shift();
    return eventId;
  }

  async getStreamIdForEventId(eventId) {
    return this.events.find((event) => event.eventId === eventId)?.streamId;
  }

  async replayEventsAfter(lastEventId, { send }) {
    const index = this.events.findIndex((event) => event.eventId === lastEventId);
    if (index < 0) return '';
    const { streamId } = this.events[index];
    for (const event of this.events.slice(index + 1)) {
      if (event.streamId === streamId) await send(event.eventId, event.message);
    }
    return streamId;
  }
}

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

// Ends the event stream of the session's first tools/call as soon as the SDK has written its first event (the
// priming event with its id), before the tool runs; the SDK keeps the result for a resuming client.
function closeFirstToolStream(transport) {
  const deliver = transport.onmessage;
  let closed = false;
  transport.onmessage = (message, extra) => {
    if (!closed && message?.method === 'tools/call' && extra?.closeSSEStream) {
      closed = true;
      extra.closeSSEStream();
    }
    deliver?.(message, extra);
  };
}

function confirmsCharge(body) {
  return body?.method === 'tools/call' && body.params?.arguments?.confirm === true;
}

// Answers a tools/call with an error result of the service's own, the tool left alone.
function answerCall(res, body, sessionId, result) {
  res
    .status(200)
    .set({ 'Content-Type': 'application/json', 'Mcp-Session-Id': sessionId })
    .send(JSON.stringify({ jsonrpc: '2.0', id: body.id, result }));
}

function refuseCall(res, body, sessionId) {
  const refusal = { error: 'REQUEST_REFUSED', detail: 'The request was refused. Nothing was charged.' };
  answerCall(res, body, sessionId, { content: [{ type: 'text', text: JSON.stringify(refusal) }], isError: true });
}

// Lets the transport carry out the request as usual while nothing of its answer reaches the connection; once the
// answer is complete the connection is destroyed. No status line, no header and no event id goes out, so the client
// cannot pick the answer up again.
function dropAnswer(res) {
  res.writeHead = function () {
    return this;
  };
  res.flushHeaders = () => {};
  res.write = (chunk, encoding, callback) => {
    const done = typeof encoding === 'function' ? encoding : callback;
    if (typeof done === 'function') queueMicrotask(done);
    return true;
  };
  res.end = function () {
    this.socket?.destroy();
    return this;
  };
}

export class McpEndpoint {
  // `register` adds the tools of a session (the service's own unless another provider is served).
  constructor({ state, key, register = registerTools, info = SERVER_INFO }) {
    this.state = state;
    this.key = key;
    this.register = register;
    this.info = info;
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
      if (req.method === 'GET' && req.headers['last-event-id'] && knobs.endResumedStreams > 0) {
        knobs.endResumedStreams--;
        res.status(200).set({ 'Content-Type': 'text/event-stream', 'Mcp-Session-Id': sessionId }).end();
        return;
      }
      if (req.method === 'POST' && knobs.cutConfirmedRequests > 0 && confirmsCharge(parsedBody)) {
        knobs.cutConfirmedRequests--;
        // A relay cut on the way: no byte goes back, and nothing of the request reaches the tools or the log.
        req.socket?.destroy();
        return;
      }
      if (req.method === 'POST' && knobs.answerConfirmedCallWith !== null && confirmsCharge(parsedBody)) {
        const answer = knobs.answerConfirmedCallWith;
        knobs.answerConfirmedCallWith = null;
        answerCall(res, parsedBody, sessionId, { content: [{ type: 'text', text: JSON.stringify(answer) }] });
        return;
      }
      if (req.method === 'POST' && knobs.replaceConfirmedAnswerWith !== null && confirmsCharge(parsedBody)) {
        // Carried out as usual below; only the answer that goes back is another.
        session.replacedAnswers.set(parsedBody.id, knobs.replaceConfirmedAnswerWith);
        knobs.replaceConfirmedAnswerWith = null;
      }
      if (req.method === 'POST' && knobs.refuseConfirmedCalls > 0 && confirmsCharge(parsedBody)) {
        knobs.refuseConfirmedCalls--;
        refuseCall(res, parsedBody, sessionId);
        return;
      }
      if (req.method === 'POST' && knobs.dropConfirmedReplies > 0 && confirmsCharge(parsedBody)) {
        knobs.dropConfirmedReplies--;
        dropAnswer(res);
      } else if (req.method === 'POST' && this.state.dropsAnswer(parsedBody)) {
        dropAnswer(res);
      }
      await session.transport.handleRequest(req, res, parsedBody);
      return;
    }

    if (req.method === 'POST' && isInitializeRequest(parsedBody)) {
      const transport = await this.openSession(knobs);
      await transport.handleRequest(req, res, parsedBody);
      return;
    }

    jsonRpcError(res, 400, -32000, 'Bad Request: No valid session ID provided');
  }

  async openSession({ jsonResponse, closeFirstStream, streamRetryMs }) {
    const server = new McpServer(this.info, { capabilities: { tools: {} } });
    this.register(server, { state: this.state });
    // Every session keeps its events, so event streams carry ids and can be resumed (clients of 2025-11-25 on).
    const transport = new StreamableHTTPServerTransport({
      sessionIdGenerator: () => randomUUID(),
      enableJsonResponse: jsonResponse,
      eventStore: new SessionEventStore(),
      retryInterval: streamRetryMs,
      onsessioninitialized: (id) => {
        this.sessions.set(id, { transport, server, replacedAnswers });
        this.trimSessions();
      },
    });
    // Answers to requests of this session that go back as another text result (replaceConfirmedAnswerWith), by the
    // request's JSON-RPC id.
    const replacedAnswers = new Map();
    const send = transport.send.bind(transport);
    transport.send = (message, options) => {
      if (message && 'result' in message && replacedAnswers.has(message.id)) {
        const answer = replacedAnswers.get(message.id);
        replacedAnswers.delete(message.id);
        return send({ ...message, result: { content: [{ type: 'text', text: JSON.stringify(answer) }] } }, options);
      }
      return send(message, options);
    };
    transport.onclose = () => {
      if (transport.sessionId) this.sessions.delete(transport.sessionId);
    };
    await server.connect(transport);
    if (closeFirstStream) closeFirstToolStream(transport);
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
