-- PUT the body in BENCH_BODY_FILE at the signed-in user's own node, again and again.
local file = assert(io.open(os.getenv("BENCH_BODY_FILE"), "rb"))
wrk.method = "PUT"
wrk.body = file:read("*a")
file:close()
wrk.headers["Content-Type"] = "application/json"
wrk.headers["Authorization"] = "Bearer " .. os.getenv("BENCH_TOKEN")
wrk.path = "/v1/data/Users/" .. os.getenv("BENCH_USER")
