-- Test support, not shipped: a small sproto front-end over sproto.core, called as a game's
-- front-end calls the core. An object takes type and protocol names; a host speaks the RPC
-- framing, a header struct (type, session, ud) followed by the message, packed.
local core = require "sproto.core"

local sproto = {}
local methods = {}
local object = { __index = methods }

-- Shares a core schema; it stays the caller's to delete.
function sproto.sharenew(schema)
  return setmetatable({ schema = schema, types = {}, protocols = {} }, object)
end

-- Owns the schema made from the binary, deleting it with the object.
function sproto.new(binary)
  local self = sproto.sharenew(core.newproto(binary))
  self.owned = true
  return self
end

function methods:delete()
  if self.owned then core.deleteproto(self.schema) end
end

function methods:type(name)
  local st = self.types[name]
  if not st then
    st = core.querytype(self.schema, name)
    self.types[name] = st
  end
  return st
end

function methods:exist_type(name)
  return (pcall(self.type, self, name))
end

-- { tag, name, request, response } by name or tag.
function methods:protocol(which)
  local p = self.protocols[which]
  if p then return p end
  local other, request, response = core.protocol(self.schema, which)
  if other == nil then error("no protocol " .. tostring(which)) end
  p = { request = request, response = response }
  if type(which) == "number" then p.tag, p.name = which, other else p.tag, p.name = other, which end
  self.protocols[p.tag], self.protocols[p.name] = p, p
  return p
end

function methods:encode(name, t) return core.encode(self:type(name), t) end
function methods:decode(name, ...) return core.decode(self:type(name), ...) end
function methods:pencode(name, t) return core.pack(core.encode(self:type(name), t)) end
function methods:pdecode(name, ...) return core.decode(self:type(name), core.unpack(...)) end

-- kind nil gives the type's default; "REQUEST" or "RESPONSE" that of the protocol's message.
function methods:default(name, kind)
  if kind == nil then return core.default(self:type(name)) end
  local p = self:protocol(name)
  local st = kind == "REQUEST" and p.request or p.response
  return st and core.default(st)
end

function methods:request_encode(name, t)
  local p = self:protocol(name)
  return p.request and core.encode(p.request, t) or "", p.tag
end

function methods:response_encode(name, t)
  return core.encode(self:protocol(name).response, t)
end

function methods:request_decode(name, ...)
  local p = self:protocol(name)
  return p.request and core.decode(p.request, ...), p.name
end

function methods:response_decode(name, ...)
  return core.decode(self:protocol(name).response, ...)
end

function methods:dump() core.dumpproto(self.schema) end

local host = {}
local host_object = { __index = host }

function methods:host(package)
  return setmetatable({ proto = self, package = self:type(package or "package"), sessions = {} },
    host_object)
end

local function frame(package, header, message)
  return core.pack(core.encode(package, header) .. (message or ""))
end

-- A request: "REQUEST", name, message, responder (when it has a session), ud.
-- A response: "RESPONSE", session, message, ud.
function host:dispatch(...)
  local bytes = core.unpack(...)
  local header, used = core.decode(self.package, bytes)
  local content = bytes:sub(used + 1)
  if header.type then
    local p = self.proto:protocol(header.type)
    local message = p.request and core.decode(p.request, content)
    local responder
    if header.session then
      responder = function(args, ud)
        return frame(self.package, { session = header.session, ud = ud },
          p.response and core.encode(p.response, args))
      end
    end
    return "REQUEST", p.name, message, responder, header.ud
  end
  local response = self.sessions[header.session]
  self.sessions[header.session] = nil
  local message = response ~= true and core.decode(response, content) or nil
  return "RESPONSE", header.session, message, header.ud
end

-- A function that frames a request to the other side's protocols.
function host:attach(other)
  return function(name, args, session, ud)
    local p = other:protocol(name)
    if session then self.sessions[session] = p.response or true end
    return frame(self.package, { type = p.tag, session = session, ud = ud },
      p.request and core.encode(p.request, args))
  end
end

-- Schemas shared between states through the core's slots.
function sproto.save(binary, slot)
  local schema = core.newproto(binary)
  core.saveproto(schema, slot)
end

function sproto.load(slot)
  return sproto.sharenew(core.loadproto(slot))
end

return sproto
