// A small MCP server on fastmcp with zod (another implementation than the SDK the stand-in uses, and the way many
// servers are written), for the client's tests. On 127.0.0.1 and a free port, announced on standard output as one line
// "READY {"port": N}"; its endpoint is /mcp.
//
// Tools:
//   deal   a buyer and a seller, one zod object registered with an id and used twice, which fastmcp publishes once
//          under "definitions" and names by "$ref"; answers the arguments it got, as JSON
//   adopt  the shapes zod writes that a form must still read: an intersection of two objects, a union of two
//          registered unions' worth of objects (a union holding a union) and a tuple of a text and a number;
//          answers the arguments it got, as JSON
//   enrol  a model made of two: its whole parameters an intersection of two objects (a name and an age, both
//          needed), which zod writes as "allOf" of the two; enrol_plain, its twin written as one object
//   draw   unions of an object and a text: a figure that is an object or the literal "dot", and a label that is an
//          object or any text; draw_plain, its twin with each written as the object alone
//   book   whole parameters `A & (B | C)`: a guest and a room or a suite; ship, a discriminated union of a letter
//          and a parcel (fastmcp publishes each with "additionalProperties": false beside the union)
//   label  whole parameters a map of texts; stamp, an open object; headers, a map whose names begin "x-" (each
//          published closed beside the rule for names)
//   react  a face held to a pattern written with the two halves of one emoji, and words of no bound
//   (each answers the arguments it got, as JSON)
// First: the globals the packages below need on Debian 12's node.
import '../web-globals.mjs';
import net from 'node:net';
import { FastMCP } from 'fastmcp';
import { z } from 'zod/v4';

const Party = z
  .object({ name: z.string().describe('Full name'), account: z.number().int().min(1) })
  .meta({ id: 'Party', description: 'One side of the deal' });

const server = new FastMCP({ name: 'fastmcp-standin', version: '1.0.0' });

server.addTool({
  name: 'deal',
  description: 'Makes a deal between a buyer and a seller',
  parameters: z.object({ buyer: Party, seller: Party, note: z.string().optional() }),
  execute: async (input) => JSON.stringify(input),
});

const Cat = z.object({ whiskers: z.number().int() }).meta({ id: 'Cat' });
const Dog = z.object({ bark: z.string() }).meta({ id: 'Dog' });
const Animal = z.union([Cat, Dog]).meta({ id: 'Animal' });
const Plant = z.object({ leaves: z.number().int().min(0) }).meta({ id: 'Plant' });

server.addTool({
  name: 'adopt',
  description: 'Adopts a living thing for a keeper',
  parameters: z.object({
    keeper: z.intersection(z.object({ name: z.string() }), z.object({ age: z.number().int().min(0) })),
    ward: z.union([Animal, Plant]),
    spot: z.tuple([z.string(), z.number()]),
  }),
  execute: async (input) => JSON.stringify(input),
});

const Named = z.object({ name: z.string() });
const Aged = z.object({ age: z.number().int().min(0) });
for (const [name, parameters] of [
  ['enrol', z.intersection(Named, Aged)],
  ['enrol_plain', z.object({ name: z.string(), age: z.number().int().min(0) })],
]) {
  server.addTool({ name, description: 'Enrols a member', parameters, execute: async (input) => JSON.stringify(input) });
}

const Circle = z.object({ circle: z.number() });
const Tagged = z.object({ a: z.string() });
for (const [name, parameters] of [
  ['draw', z.object({ figure: z.union([Circle, z.literal('dot')]), label: z.union([Tagged, z.string()]) })],
  ['draw_plain', z.object({ figure: Circle, label: Tagged })],
]) {
  server.addTool({ name, description: 'Draws a figure', parameters, execute: async (input) => JSON.stringify(input) });
}

// The whole parameters as zod writes a union: `A & (B | C)` (a guest and a room or a suite) and a discriminated
// union (a letter of pages or a parcel of a weight).
const Guest = z.object({ guest: z.string() });
const Room = z.object({ room: z.number().int().min(1) });
const Suite = z.object({ suite: z.string() });
server.addTool({
  name: 'book',
  description: 'Books a room or a suite for a guest',
  parameters: z.intersection(Guest, z.union([Room, Suite])),
  execute: async (input) => JSON.stringify(input),
});
server.addTool({
  name: 'ship',
  description: 'Ships a letter or a parcel',
  parameters: z.discriminatedUnion('kind', [
    z.object({ kind: z.literal('letter'), pages: z.number().int().min(1) }),
    z.object({ kind: z.literal('parcel'), weight: z.number() }),
  ]),
  execute: async (input) => JSON.stringify(input),
});

// The whole parameters as an object of any members: a map of texts, an open object, and a map whose names follow a
// pattern.
for (const [name, parameters] of [
  ['label', z.record(z.string(), z.string())],
  ['stamp', z.looseObject({})],
  ['headers', z.record(z.string().regex(/^x-/), z.number())],
]) {
  server.addTool({ name, description: 'Keeps what it is given', parameters, execute: async (input) => JSON.stringify(input) });
}

// A text held to a pattern written with a surrogate pair (one emoji), and a text the tool leaves unbounded.
server.addTool({
  name: 'react',
  description: 'Reacts with a face',
  parameters: z.object({ face: z.string().regex(/^\ud83d\ude00$/), words: z.string().optional() }),
  execute: async (input) => JSON.stringify(input),
});

// fastmcp listens on the port it is given: a free one, found by listening on port 0 for a moment.
const port = await new Promise((resolve, reject) => {
  const probe = net.createServer();
  probe.on('error', reject);
  probe.listen(0, '127.0.0.1', () => {
    const { port: free } = probe.address();
    probe.close(() => resolve(free));
  });
});

await server.start({ transportType: 'httpStream', httpStream: { port, host: '127.0.0.1', endpoint: '/mcp' } });
process.stdout.write(`READY ${JSON.stringify({ port })}\n`);
