// Every tool the stand-in offers. A new tool lives in its own module exporting register(server, context) and is
// added to this list; each MCP session gets its own McpServer, so registration runs once per session.
import * as clientprobe from './clientprobe.mjs';
import * as directorruns from './directorruns.mjs';
import * as directors from './directors.mjs';
import * as echo from './echo.mjs';
import * as generalchat from './generalchat.mjs';
import * as generation from './generation.mjs';
import * as library from './library.mjs';
import * as mediaupload from './mediaupload.mjs';
import * as music from './music.mjs';
import * as paidactions from './paidactions.mjs';
import * as catalogue from './catalogue.mjs';
import * as production from './production.mjs';
import * as scenestarts from './scenestarts.mjs';
import * as scenewrites from './scenewrites.mjs';
import * as purchases from './purchases.mjs';
import * as storyboard from './storyboard.mjs';
import * as storyboardediting from './storyboardediting.mjs';
import * as storychatactions from './storychatactions.mjs';
import * as storychatsession from './storychatsession.mjs';
import * as uploads from './uploads.mjs';
import * as workspace from './workspace.mjs';

// generation and music come last: they wrap the SDK's tools/list and tools/call handlers that the others caused.
const toolModules = [echo, clientprobe, library, storyboard, scenewrites, storyboardediting, scenestarts, workspace, production, storychatactions, storychatsession, directors, directorruns, paidactions, purchases, generalchat, uploads, catalogue, mediaupload, generation, music];

export function registerTools(server, context) {
  for (const module of toolModules) module.register(server, context);
}
