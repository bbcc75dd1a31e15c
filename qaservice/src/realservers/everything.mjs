// The protocol's reference server (server-everything, its streamable HTTP transport) as the tests start it: on
// 127.0.0.1 and a free port, announced on standard output as one line "READY {"port": N}". Nothing else of the
// server is changed.
import http from 'node:http';

const listen = http.Server.prototype.listen;
http.Server.prototype.listen = function listenOnLoopback(...args) {
  const callback = args.find((argument) => typeof argument === 'function');
  this.once('listening', () => {
    process.stdout.write(`READY ${JSON.stringify({ port: this.address().port })}\n`);
  });
  return listen.call(this, 0, '127.0.0.1', callback);
};

process.argv[2] = 'streamableHttp';
await import('@modelcontextprotocol/server-everything/dist/index.js');
