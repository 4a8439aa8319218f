-- GET the signed-in user's own node.
wrk.method = "GET"
wrk.headers["Authorization"] = "Bearer " .. os.getenv("BENCH_TOKEN")
wrk.path = "/v1/data/Users/" .. os.getenv("BENCH_USER")
