namespace placeholder_update {}
