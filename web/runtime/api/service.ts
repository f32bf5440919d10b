// The client of this page's own service: the settled API base and the global
// fetch (the page runtime's bridge), read per call.
import { API_BASE } from "../page-runtime";
import { type ApiClient, apiClient } from "./client";

export const SERVICE: ApiClient = apiClient(API_BASE);
